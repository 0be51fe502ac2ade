// The blank characters the subject groups skip and trim: the tab and every Unicode space separator.
#pragma once

#include <QChar>

namespace BrenvoText {

// True for U+0009 and for every character of category Zs (U+0020, U+00A0, U+3000 among them);
// false for line ends, which are not blanks here.
[[nodiscard]] inline bool isBlank(QChar character)
{
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

}  // namespace BrenvoText
