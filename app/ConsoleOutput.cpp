// The command line's output streams.
#include "ConsoleOutput.h"

#include "transfer/HostFolders.h"

namespace CommandLine {

void writeBytes(std::FILE* stream, const QByteArray& bytes)
{
    // The length is passed explicitly, so a zero byte inside the data does not cut the output
    // short.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void writeText(std::FILE* stream, const QString& text)
{
    writeBytes(stream, text.toUtf8());
}

void writeLines(std::FILE* stream, const QString& msg, const QString& msg2)
{
    // Both lines go out in one write; an empty msg2 adds no blank line.
    writeText(stream, msg2.isEmpty() ? msg + u'\n' : msg + u'\n' + msg2 + u'\n');
}

void writeHostFoldersMissing()
{
    writeLines(stderr, Transfer::kHostFoldersMissingMsg, Transfer::kHostFoldersMissingMsg2);
}

}  // namespace CommandLine
