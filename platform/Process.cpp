// Running a child program with posix_spawn and draining its pipes with poll.
#include "platform/Process.h"

#include "platform/Paths.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// Large reads keep the drain loop to a few system calls per pipe-full.
constexpr qsizetype readChunk = 256 * 1024;

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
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

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool isOpen() const { return fd_ >= 0; }

    void reset()
    {
        // close is not retried on EINTR: on Linux the descriptor is released either way.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Descriptor readEnd;
    Descriptor writeEnd;
};

// A descriptor numbered 0, 1 or 2 (when the running program has closed one of its standard
// streams) would be one the child is told to dup2 onto itself, which keeps its close-on-exec
// flag; moving it above 2 keeps every dup2 a real copy.
[[nodiscard]] std::optional<Descriptor> aboveStandardStreams(Descriptor fd)
{
    if (fd.get() > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0)
        return std::nullopt;
    return Descriptor(moved);
}

Status makePipe(Pipe& pipe)
{
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0)
        return errnoStatus("pipe2", {});
    auto readEnd = aboveStandardStreams(Descriptor(ends[0]));
    auto writeEnd = aboveStandardStreams(Descriptor(ends[1]));
    if (!readEnd || !writeEnd)
        return errnoStatus("fcntl", {});
    pipe.readEnd = std::move(*readEnd);
    pipe.writeEnd = std::move(*writeEnd);
    return Status::success();
}

// Owns one of posix_spawn's setting objects from its init to its destroy.
template <typename Settings, int (*initialize)(Settings*), int (*destroy)(Settings*)>
class SpawnSettings {
public:
    SpawnSettings() { initError_ = initialize(&settings_); }
    ~SpawnSettings()
    {
        if (initError_ == 0)
            destroy(&settings_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    [[nodiscard]] int initError() const { return initError_; }
    Settings* get() { return &settings_; }

private:
    Settings settings_{};
    int initError_ = 0;
};

using SpawnFileActions =
    SpawnSettings<posix_spawn_file_actions_t, ::posix_spawn_file_actions_init, ::posix_spawn_file_actions_destroy>;
using SpawnAttributes = SpawnSettings<posix_spawnattr_t, ::posix_spawnattr_init, ::posix_spawnattr_destroy>;

Status failureOf(int errorNumber, const char* call, const QString& program)
{
    return Status::failure(errorNumber, QStringLiteral("%1(%2): %3")
                                            .arg(QString::fromLatin1(call), program,
                                                 QString::fromLocal8Bit(std::strerror(errorNumber))));
}

// An ignored SIGPIPE or a blocked signal would otherwise pass through exec, and a child such as
// `yes | head` would then complain about a broken pipe on standard error instead of ending quietly.
[[nodiscard]] int resetSignals(SpawnAttributes& attributes)
{
    sigset_t none;
    sigemptyset(&none);
    sigset_t toDefault;
    sigemptyset(&toDefault);
    sigaddset(&toDefault, SIGPIPE);
    if (const int error = ::posix_spawnattr_setsigmask(attributes.get(), &none); error != 0)
        return error;
    if (const int error = ::posix_spawnattr_setsigdefault(attributes.get(), &toDefault); error != 0)
        return error;
    return ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

void waitForChild(pid_t pid, ProcessOutput& output)
{
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited == pid && WIFEXITED(status))
        output.exitCode = WEXITSTATUS(status);
}

// How long releaseChild waits for a child to finish exiting before it hands the reaping to a
// thread. A child whose output pipes have reached their end is nearly always on its way out, and
// the grace spares a thread's start and stop in almost every run.
constexpr int exitGraceMilliseconds = 5;

// True when the child has been reaped now, or is not ours to wait for.
[[nodiscard]] bool reapedNow(pid_t pid)
{
    pid_t waited = -1;
    do {
        waited = ::waitpid(pid, nullptr, WNOHANG);
    } while (waited < 0 && errno == EINTR);
    return waited != 0;
}

// Reaps the child without holding up the caller for more than a few milliseconds.
void releaseChild(pid_t pid)
{
    if (reapedNow(pid))
        return;
    if (const int exitNotice = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); exitNotice >= 0) {
        pollfd polled{exitNotice, POLLIN, 0};
        int ready = -1;
        do {
            ready = ::poll(&polled, 1, exitGraceMilliseconds);
        } while (ready < 0 && errno == EINTR);
        ::close(exitNotice);
        if (ready > 0 && reapedNow(pid))
            return;
    }
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child is left to be reaped when this program ends.
    }
}

// Appends what one read gives to the buffer; false when the pipe has reached its end.
[[nodiscard]] std::optional<bool> readSome(int fd, QByteArray& buffer)
{
    const qsizetype used = buffer.size();
    if (buffer.capacity() - used < readChunk)
        buffer.reserve(std::max(buffer.capacity() * 2, used + readChunk));
    buffer.resize(used + readChunk);
    ssize_t count = -1;
    do {
        count = ::read(fd, buffer.data() + used, static_cast<size_t>(readChunk));
    } while (count < 0 && errno == EINTR);
    const int readError = errno;
    buffer.resize(used + std::max<ssize_t>(count, 0));
    if (count < 0) {
        errno = readError;  // for the caller's errnoStatus
        return std::nullopt;
    }
    return count > 0;
}

// The part of the child's standard input that is still to be written, and the pipe it goes into.
struct PendingInput {
    Descriptor* fd = nullptr;
    QByteArrayView remaining;
};

// The runner's end of the input pipe must not block, so that a child which does not read keeps
// its outputs drained.
Status makeInputPipe(Pipe& pipe)
{
    if (Status status = makePipe(pipe); !status)
        return status;
    const int flags = ::fcntl(pipe.writeEnd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(pipe.writeEnd.get(), F_SETFL, flags | O_NONBLOCK) < 0)
        return errnoStatus("fcntl", {});
    return Status::success();
}

// Keeps SIGPIPE from the calling thread while the runner writes into a child's input, and takes
// back the one that a write into a closed pipe raised: the write's EPIPE already says it, and the
// signal's default action would end the calling program. A SIGPIPE already pending before stays.
class SigpipeHeldBack {
public:
    SigpipeHeldBack()
    {
        sigemptyset(&sigpipeOnly_);
        sigaddset(&sigpipeOnly_, SIGPIPE);
        sigset_t pending;
        wasPending_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        held_ = ::pthread_sigmask(SIG_BLOCK, &sigpipeOnly_, &previousMask_) == 0;
    }
    ~SigpipeHeldBack()
    {
        if (!held_)
            return;
        const int savedErrno = errno;
        sigset_t pending;
        if (!wasPending_ && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec noWait{0, 0};
            while (::sigtimedwait(&sigpipeOnly_, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        errno = savedErrno;
    }
    SigpipeHeldBack(const SigpipeHeldBack&) = delete;
    SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;

private:
    sigset_t sigpipeOnly_{};
    sigset_t previousMask_{};
    bool wasPending_ = false;
    bool held_ = false;
};

// Writes what the input pipe takes now. The pipe is closed once everything is written, or
// quietly when the child has closed its end (it stopped reading, or exited without reading).
Status writeSome(PendingInput& input)
{
    ssize_t count = -1;
    do {
        count = ::write(input.fd->get(), input.remaining.data(), static_cast<size_t>(input.remaining.size()));
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        if (errno == EAGAIN)
            return Status::success();
        if (errno != EPIPE)
            return errnoStatus("write", {});
        input.remaining = {};
    } else {
        input.remaining = input.remaining.sliced(count);
    }
    if (input.remaining.isEmpty())
        input.fd->reset();
    return Status::success();
}

// Writes the input and reads every open pipe until all reach their end, whichever the child
// turns to first.
Status drainPipes(PendingInput input, Pipe* outputPipe, QByteArray& output, Pipe* errorPipe, QByteArray& error)
{
    struct Source {
        Descriptor* fd;
        QByteArray* buffer;
    };
    std::vector<Source> sources;
    if (outputPipe != nullptr)
        sources.push_back({&outputPipe->readEnd, &output});
    if (errorPipe != nullptr)
        sources.push_back({&errorPipe->readEnd, &error});

    std::optional<SigpipeHeldBack> sigpipeHeldBack;
    if (input.fd != nullptr && input.remaining.isEmpty())
        input.fd->reset();
    const bool writesInput = input.fd != nullptr && input.fd->isOpen();
    if (writesInput)
        sigpipeHeldBack.emplace();

    std::vector<pollfd> polled;
    while (true) {
        polled.clear();
        if (writesInput && input.fd->isOpen())
            polled.push_back({input.fd->get(), POLLOUT, 0});
        for (const Source& source : sources) {
            if (source.fd->isOpen())
                polled.push_back({source.fd->get(), POLLIN, 0});
        }
        if (polled.empty())
            return Status::success();
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return errnoStatus("poll", {});
        }
        for (const pollfd& entry : polled) {
            if (entry.revents == 0)
                continue;
            if (writesInput && input.fd->get() == entry.fd) {
                if (Status status = writeSome(input); !status)
                    return status;
                continue;
            }
            for (const Source& source : sources) {
                if (source.fd->get() != entry.fd)
                    continue;
                const auto more = readSome(entry.fd, *source.buffer);
                if (!more)
                    return errnoStatus("read", {});
                if (!*more)
                    source.fd->reset();
            }
        }
    }
}

}  // namespace

ProcessRun runProcess(const ProcessRequest& request)
{
    ProcessRun run;
    // The system takes each of these as a C string: a NUL inside would silently cut it short and
    // run something other than what was asked for.
    const QByteArray program = toNativePath(request.program);
    const QByteArray workingFolder = toNativePath(request.workingFolder);
    std::vector<QByteArray> argumentBytes;
    argumentBytes.reserve(static_cast<size_t>(request.arguments.size()) + 1);
    argumentBytes.push_back(program);
    for (const QString& argument : request.arguments)
        argumentBytes.push_back(toNativePath(argument));
    const auto holdsNul = [](const QByteArray& bytes) { return bytes.contains('\0'); };
    if (holdsNul(workingFolder) || std::any_of(argumentBytes.begin(), argumentBytes.end(), holdsNul)) {
        run.status = failureOf(EINVAL, "text with a NUL", request.program);
        return run;
    }

    const bool captureOutput = request.standardOutput == ChildStream::Capture;
    const bool captureError = request.standardError == ChildStream::Capture;

    Pipe inputPipe;
    Pipe outputPipe;
    Pipe errorPipe;
    if (request.standardInput) {
        if (run.status = makeInputPipe(inputPipe); !run.status)
            return run;
    }
    if (captureOutput) {
        if (run.status = makePipe(outputPipe); !run.status)
            return run;
    }
    if (captureError) {
        if (run.status = makePipe(errorPipe); !run.status)
            return run;
    }

    SpawnFileActions actions;
    if (actions.initError() != 0) {
        run.status = failureOf(actions.initError(), "posix_spawn_file_actions_init", request.program);
        return run;
    }
    int error = 0;
    if (request.standardInput)
        error = ::posix_spawn_file_actions_adddup2(actions.get(), inputPipe.readEnd.get(), STDIN_FILENO);
    if (error == 0 && captureOutput)
        error = ::posix_spawn_file_actions_adddup2(actions.get(), outputPipe.writeEnd.get(), STDOUT_FILENO);
    if (error == 0 && captureError)
        error = ::posix_spawn_file_actions_adddup2(actions.get(), errorPipe.writeEnd.get(), STDERR_FILENO);
    if (error == 0 && !workingFolder.isEmpty())
        error = ::posix_spawn_file_actions_addchdir_np(actions.get(), workingFolder.constData());
    if (error != 0) {
        run.status = failureOf(error, "posix_spawn_file_actions", request.program);
        return run;
    }

    SpawnAttributes attributes;
    error = attributes.initError();
    if (error == 0)
        error = resetSignals(attributes);
    if (error != 0) {
        run.status = failureOf(error, "posix_spawnattr", request.program);
        return run;
    }

    std::vector<char*> argv;
    argv.reserve(argumentBytes.size() + 1);
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    error = ::posix_spawn(&pid, program.constData(), actions.get(), attributes.get(), argv.data(), environ);
    if (error != 0) {
        run.status = failureOf(error, "posix_spawn", request.program);
        return run;
    }

    // Only the child may hold the writing ends now, so its exit brings the end of each pipe; and
    // only the child holds the reading end of its input, so a child gone brings EPIPE.
    inputPipe.readEnd.reset();
    outputPipe.writeEnd.reset();
    errorPipe.writeEnd.reset();

    PendingInput input;
    if (request.standardInput)
        input = {&inputPipe.writeEnd, QByteArrayView(*request.standardInput)};
    run.status = drainPipes(input, captureOutput ? &outputPipe : nullptr, run.output.standardOutput,
                            captureError ? &errorPipe : nullptr, run.output.standardError);
    if (run.status && request.wait == WaitForExit::Yes) {
        waitForChild(pid, run.output);
    } else {
        // After a failed read the child may be blocked on a pipe nobody reads; closing our ends
        // lets it end, and it is reaped in the background.
        inputPipe.writeEnd.reset();
        outputPipe.readEnd.reset();
        errorPipe.readEnd.reset();
        releaseChild(pid);
    }
    return run;
}

}  // namespace platform
