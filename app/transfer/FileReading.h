// Reading a regular file through from start to end in pieces, for work that looks at every byte
// once (a digest, say) without holding the whole file in memory.
#pragma once

#include "platform/system/Descriptor.h"
#include "platform/system/Status.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <span>
#include <string>

namespace platform {

// Hands the file's bytes to consume, in order, one piece of at most buffer.size() bytes at a time,
// read into buffer (the caller's, so that many files read one after another share it). Only a
// regular file is read: a symbolic link is not followed, and a folder, device or pipe fails the
// call without anything read. A read error part-way fails the call too, after the pieces before
// it were consumed. buffer must not be empty.
[[nodiscard]] Status readFileInPieces(const QString& path, std::span<std::byte> buffer,
                                      const std::function<void(std::span<const std::byte>)>& consume);

// A regular file open for reading through once, named relative to an open folder (a descriptor,
// say OpenFolder's), so that reading many files of one tree does not resolve a long path each time.
class FileReader {
public:
    // Opens relativePath ("sub/b.txt") below the folder. A symbolic link in its last component is
    // not followed, and a folder, device or pipe is refused without waiting on it.
    FileReader(int folderDescriptor, const std::string& relativePath);

    // Why the file could not be opened; success when it is open.
    [[nodiscard]] const Status& status() const { return status_; }

    // The file's length when it was opened (0 when it is not open).
    [[nodiscard]] quint64 size() const { return size_; }

    // As readFileInPieces: the bytes to consume in order, at most buffer.size() at a time.
    [[nodiscard]] Status readInPieces(std::span<std::byte> buffer,
                                      const std::function<void(std::span<const std::byte>)>& consume);

private:
    Descriptor file_;
    Status status_;
    quint64 size_ = 0;
    std::string name_;  // for the messages of failures
};

}  // namespace platform
