// A child program for the process tests: it writes what its arguments ask for, so the tests need
// no outside tool to produce floods, invalid UTF-8, exit codes or argument lists.
//
//   out TEXT / err TEXT         write TEXT to standard output / standard error
//   out-bytes N / err-bytes N   write N bytes of 'o' / 'e'
//   both-bytes N                write N bytes to each stream, alternating in small pieces
//   out-invalid / err-invalid   write bytes that are not valid UTF-8
//   pwd                         write the current folder and a line feed
//   in                          copy standard input to standard output up to its end, then
//                               write "[eof]"
//   in-bytes N                  copy the first N bytes of standard input, then close it
//   args                        write every argument, this one included, as "[arg]\n", and stop
//   exit N                      stop with exit code N
//   "" (an empty word)          nothing
//
// Started under the name "mail" it stands in for the mail program instead: it records its
// arguments, each followed by a NUL byte, in $BRENVO_FAKE_MAIL_DIR/args and its standard input in
// $BRENVO_FAKE_MAIL_DIR/input, and complains on standard error when $BRENVO_FAKE_MAIL_FAIL is set.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool writeText(int fd, std::string_view text)
{
    return writeAll(fd, text.data(), text.size());
}

bool writeFilled(int fd, char fill, size_t count)
{
    const std::string piece(64 * 1024, fill);
    while (count > 0) {
        const size_t size = std::min(count, piece.size());
        if (!writeAll(fd, piece.data(), size))
            return false;
        count -= size;
    }
    return true;
}

bool writeBoth(size_t count)
{
    const std::string outPiece(4096, 'o');
    const std::string errPiece(4096, 'e');
    while (count > 0) {
        const size_t size = std::min(count, outPiece.size());
        if (!writeAll(STDOUT_FILENO, outPiece.data(), size) || !writeAll(STDERR_FILENO, errPiece.data(), size))
            return false;
        count -= size;
    }
    return true;
}

// Copies standard input to standard output: up to its end when limit is null, else at most *limit
// bytes. False on a read or write error.
bool copyInput(const size_t* limit)
{
    char buffer[64 * 1024];
    size_t left = limit != nullptr ? *limit : SIZE_MAX;
    while (left > 0) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, std::min(left, sizeof buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        if (!writeAll(STDOUT_FILENO, buffer, static_cast<size_t>(count)))
            return false;
        left -= static_cast<size_t>(count);
    }
    return true;
}

int fakeMail(int argc, char** argv)
{
    const char* folder = std::getenv("BRENVO_FAKE_MAIL_DIR");
    if (folder == nullptr)
        return 70;
    const std::string base(folder);
    std::FILE* args = std::fopen((base + "/args").c_str(), "wb");
    std::FILE* input = std::fopen((base + "/input").c_str(), "wb");
    if (args == nullptr || input == nullptr)
        return 71;
    for (int index = 1; index < argc; ++index)
        std::fwrite(argv[index], 1, std::strlen(argv[index]) + 1, args);
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        std::fwrite(buffer, 1, count, input);
    std::fclose(args);
    std::fclose(input);
    if (std::getenv("BRENVO_FAKE_MAIL_FAIL") != nullptr)
        writeText(STDERR_FILENO, "mail: cannot send message\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* slash = std::strrchr(argv[0], '/');
    if (std::string_view(slash != nullptr ? slash + 1 : argv[0]) == "mail")
        return fakeMail(argc, argv);

    for (int index = 1; index < argc; ++index) {
        const std::string_view command = argv[index];
        const char* value = index + 1 < argc ? argv[index + 1] : "";
        bool ok = true;
        if (command.empty()) {
            continue;
        } else if (command == "out" || command == "err") {
            ok = writeText(command == "out" ? STDOUT_FILENO : STDERR_FILENO, value);
            ++index;
        } else if (command == "out-bytes" || command == "err-bytes") {
            const int fd = command == "out-bytes" ? STDOUT_FILENO : STDERR_FILENO;
            ok = writeFilled(fd, command[0], std::strtoull(value, nullptr, 10));
            ++index;
        } else if (command == "both-bytes") {
            ok = writeBoth(std::strtoull(value, nullptr, 10));
            ++index;
        } else if (command == "out-invalid" || command == "err-invalid") {
            ok = writeText(command == "out-invalid" ? STDOUT_FILENO : STDERR_FILENO, "ok \xC3\x28 \xFF\n");
        } else if (command == "pwd") {
            char folder[PATH_MAX];
            ok = ::getcwd(folder, sizeof folder) != nullptr && writeText(STDOUT_FILENO, std::string(folder) + "\n");
        } else if (command == "in") {
            ok = copyInput(nullptr) && writeText(STDOUT_FILENO, "[eof]");
        } else if (command == "in-bytes") {
            const size_t limit = std::strtoull(value, nullptr, 10);
            ok = copyInput(&limit) && ::close(STDIN_FILENO) == 0;
            ++index;
        } else if (command == "args") {
            for (int each = 1; each < argc && ok; ++each)
                ok = writeText(STDOUT_FILENO, std::string("[") + argv[each] + "]\n");
            return ok ? 0 : 74;
        } else if (command == "exit") {
            return std::atoi(value);
        } else {
            writeText(STDERR_FILENO, std::string("child: unknown command ") + argv[index] + "\n");
            return 64;
        }
        if (!ok)
            return 74;
    }
    return 0;
}
