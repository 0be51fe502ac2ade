// The leading-integer reading that the digit, date-time and report texts share.
#pragma once

#include "text/Whitespace.h"

#include <QStringView>

#include <limits>

namespace BrenvoText {

// The leading integer of text: blanks skipped, an optional sign, ASCII digits up to the first
// other character; 0 without digits, clamped to the int range on overflow ("  42px" gives 42,
// "-7" gives -7, "x1" gives 0).
[[nodiscard]] inline int leadingInteger(QStringView text)
{
    qsizetype position = 0;
    while (position < text.size() && isBlank(text[position]))
        ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == u'-' || text[position] == u'+')) {
        negative = text[position] == u'-';
        ++position;
    }
    qint64 value = 0;
    for (; position < text.size() && text[position] >= u'0' && text[position] <= u'9'; ++position) {
        value = value * 10 + (text[position].unicode() - u'0');
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace BrenvoText
