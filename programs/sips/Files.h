// The source and target files of the image tool: a source opened only when it is a regular file,
// and a target written beside its final place and renamed there once complete.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace sips {

// A regular file open for reading. Folders, FIFOs and devices are refused without blocking on
// them; message says why.
class SourceFile {
public:
    [[nodiscard]] static std::optional<SourceFile> open(const std::string& path, std::string& message);
    SourceFile(SourceFile&& other) noexcept;
    SourceFile& operator=(SourceFile&&) = delete;
    SourceFile(const SourceFile&) = delete;
    ~SourceFile();

    [[nodiscard]] std::FILE* stream() const { return stream_; }
    [[nodiscard]] int descriptor() const;
    // The first bytes of the file, read without moving the stream.
    [[nodiscard]] std::string head(std::size_t size) const;

private:
    explicit SourceFile(std::FILE* stream) : stream_(stream) {}
    std::FILE* stream_;
};

// A new file in the target's folder that takes the target's name only in commit(); destroyed
// without commit, it is removed and the target is left as it was.
class TargetFile {
public:
    [[nodiscard]] static std::optional<TargetFile> create(const std::string& target, std::string& message);
    TargetFile(TargetFile&& other) noexcept;
    TargetFile& operator=(TargetFile&&) = delete;
    TargetFile(const TargetFile&) = delete;
    ~TargetFile();

    [[nodiscard]] std::FILE* stream() const { return stream_; }
    [[nodiscard]] int descriptor() const;
    [[nodiscard]] bool commit(std::string& message);

private:
    TargetFile(std::FILE* stream, std::string temporary, std::string target)
        : stream_(stream), temporary_(std::move(temporary)), target_(std::move(target)) {}
    std::FILE* stream_;
    std::string temporary_;
    std::string target_;
};

}  // namespace sips
