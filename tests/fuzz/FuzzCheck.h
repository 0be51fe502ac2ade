// What the fuzz targets share: a failed check, which ends the run so that libFuzzer keeps the
// input (and a replay fails), and the input read as texts.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {

// Ends the program with the message when the check failed.
inline void check(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// The bytes as UTF-16 code units, lone surrogates and all (an odd last byte is dropped).
inline QString utf16Text(const std::uint8_t* data, std::size_t size)
{
    QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    for (std::size_t index = 0; index + 1 < size; index += 2)
        text[static_cast<qsizetype>(index / 2)] = QChar(static_cast<char16_t>(data[index] | (data[index + 1] << 8)));
    return text;
}

}  // namespace fuzzing
