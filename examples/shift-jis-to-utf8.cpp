// Reads a text file in Shift_JIS (code page 932) and writes it as UTF-8, with Unix line ends.
//   shift-jis-to-utf8 SOURCE TARGET
#include <text/BrenvoReplace.h>
#include <tool/Tool.h>

#include <QCoreApplication>

#include <cstdio>

namespace {
// The library's encoding numbers (platform/system/TextEncoding.h).
constexpr quint64 utf8 = 4;
constexpr quint64 shiftJis = 8;
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: shift-jis-to-utf8 SOURCE TARGET\n");
        return 2;
    }
    // Null when the file cannot be read or holds bytes that are not Shift_JIS.
    const QString text = Tool::readTextFileWithPath(arguments.at(1), shiftJis);
    if (text.isNull()) {
        std::fprintf(stderr, "not a Shift_JIS text: %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    const QString unixText = BrenvoReplace::convertLineFeedCodeToLF(text);
    // Leaves exactly the new text, whatever the target held before.
    if (!Tool::overWriteTextFileWithPath(arguments.at(2), unixText, utf8)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    std::printf("%lld characters\n", static_cast<long long>(unixText.size()));
    return 0;
}
