// Reading a regular file through from start to end in pieces, for work that looks at every byte
// once (a digest, say) without holding the whole file in memory.
#pragma once

#include "brenvo/Export.h"

#include "platform/Status.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <span>

namespace platform BRENVO_EXPORT {

// Hands the file's bytes to consume, in order, one piece of at most buffer.size() bytes at a time,
// read into buffer (the caller's, so that many files read one after another share it). Only a
// regular file is read: a symbolic link is not followed, and a folder, device or pipe fails the
// call without anything read. A read error part-way fails the call too, after the pieces before
// it were consumed. buffer must not be empty.
[[nodiscard]] Status readFileInPieces(const QString& path, std::span<std::byte> buffer,
                                      const std::function<void(std::span<const std::byte>)>& consume);

}  // namespace platform
