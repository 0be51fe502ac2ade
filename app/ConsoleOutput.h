// Writing the command line's texts to standard output and standard error.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace CommandLine {

// Writes the bytes as they are and flushes, so lines from both streams keep their order.
void writeBytes(std::FILE* stream, const QByteArray& bytes);

// Writes the text as UTF-8.
void writeText(std::FILE* stream, const QString& text);

// The message on one line and, when there is one, the informative text on the next.
void writeLines(std::FILE* stream, const QString& msg, const QString& msg2 = QString());

// The start-up check's notice that a host folder is missing, on standard error.
void writeHostFoldersMissing();

}  // namespace CommandLine
