// The characters that cannot stand in a Windows name, and their full-width look-alikes.
#include "files/BrenvoPath+Windows.h"

#include "text/BrenvoReplace.h"

namespace BrenvoPath BRENVO_EXPORT {
namespace {

struct Substitute {
    char16_t forbidden;
    char16_t lookAlike;
};

// Table order is the order of the replacement passes. No look-alike is itself forbidden, so the
// passes cannot feed one another.
constexpr Substitute windowsSubstitutes[] = {
    {u'"', u'\u201D'},  {u'\u00A5', u'\uFFE5'}, {u':', u'\uFF0F'}, {u'?', u'\uFF1F'},
    {u'*', u'\uFF0A'}, {u'<', u'\uFF1C'},      {u'>', u'\uFF1E'}, {u'|', u'\uFF5C'},
};

}  // namespace

bool isInNGCharForWindowsPath(const QString& subject)
{
    for (const Substitute& substitute : windowsSubstitutes) {
        if (subject.contains(QChar(substitute.forbidden)))
            return true;
    }
    return false;
}

QString convertToWindowsPath(const QString& subject)
{
    QString text = subject;
    // replaceOfString gives the text back as it is when the character is not in it.
    for (const Substitute& substitute : windowsSubstitutes)
        text = BrenvoReplace::replaceOfString(text, QString(QChar(substitute.forbidden)), QString(QChar(substitute.lookAlike)));
    return text;
}

}  // namespace BrenvoPath
