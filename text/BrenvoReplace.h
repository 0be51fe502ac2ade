// Replacement, deletion, line-end conversion and key extraction on a subject text.
//
// Every operation returns a new text and leaves the subject alone; a null subject gives a null
// text. Positions count UTF-16 code units and matching is exact and case-sensitive: "A" does not
// match "a", and a precomposed letter does not match the same letter written with a combining mark.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace BrenvoReplace BRENVO_EXPORT {

// The subject with every occurrence of search replaced by withString, found left to right without
// overlapping. The replacement is never searched again: "a" by "aa" in "abc" gives "aabc", and "aa"
// by "b" in "aaa" gives "ba". An empty (or null) search text is never found, so the result is the
// subject's text; a null withString counts as the empty text.
[[nodiscard]] QString replaceOfString(const QString& subject, const QString& search, const QString& withString);

// replaceOfString with the empty text: every occurrence goes, "ab" from "abcab" gives "c".
[[nodiscard]] QString deleteString(const QString& subject, const QString& text);

// Line ends. A CR LF pair counts as one line end; LF followed by CR counts as two.
// "a\r\nb\rc\nd" gives "a\r\nb\r\nc\r\nd", "a\nb\nc\nd", "a\rb\rc\rd" and "abcd".
[[nodiscard]] QString convertLineFeedCodeToCRLF(const QString& subject);
[[nodiscard]] QString convertLineFeedCodeToLF(const QString& subject);
[[nodiscard]] QString convertLineFeedCodeToCR(const QString& subject);
[[nodiscard]] QString deleteLineFeedCode(const QString& subject);

// The text between the first occurrence of startKey and the first occurrence of endKey, both
// searched in the whole subject, neither key included. The empty text (never null) when a key is
// missing or empty, when endKey's occurrence does not begin after the end of startKey's (so "x=1;y=2;"
// with "y=" and ";" gives ""), and when the two keys are the same text. "[]" with "[" and "]" gives "".
[[nodiscard]] QString extractionStartKey(const QString& subject, const QString& startKey, const QString& endKey);

}  // namespace BrenvoReplace
