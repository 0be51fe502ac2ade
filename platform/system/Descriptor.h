// An open file descriptor with one owner, closed when the owner goes.
#pragma once

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace platform {

// Move-only. -1 is "no descriptor". close is never retried on EINTR: Linux releases the
// descriptor either way (see RetryOnInterrupt.h).
class Descriptor {
public:
    Descriptor() = default;
    // Owns fd from now on.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    // Takes other's descriptor; other then holds none.
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Closes this one's descriptor and takes other's; other then holds none.
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    // The descriptor, still owned; whether there is one.
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool isOpen() const { return fd_ >= 0; }

    // Hands the descriptor to a new owner (fdopendir, fdopen); this one then holds none.
    [[nodiscard]] int release() { return std::exchange(fd_, -1); }

    // Closes the descriptor now; errno is left as it was, so a failure being reported survives.
    void reset()
    {
        if (fd_ >= 0) {
            const int savedErrno = errno;
            ::close(std::exchange(fd_, -1));
            errno = savedErrno;
        }
    }

    // Closes the descriptor and says how that went: a failed close of a written file can be a
    // write the kernel could not complete. 0, or -1 with errno set; 0 when none was open.
    [[nodiscard]] int close()
    {
        if (fd_ < 0)
            return 0;
        return ::close(std::exchange(fd_, -1));
    }

private:
    int fd_ = -1;
};

}  // namespace platform
