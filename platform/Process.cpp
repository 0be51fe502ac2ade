// Running a child program with vfork and exec and draining its pipes with poll.
#include "platform/Process.h"

#include "platform/Cancellation.h"
#include "platform/Descriptor.h"
#include "platform/Paths.h"
#include "platform/RetryOnInterrupt.h"
#include "platform/ThreadSanitizerBuild.h"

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
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// ThreadSanitizer's runtime turns vfork into fork, so a vfork child's report of a failed step
// never reaches the parent. Under it children are started with posix_spawn instead (see
// spawnChild).
#ifdef BRENVO_THREAD_SANITIZER
#define BRENVO_SPAWN_WITH_POSIX_SPAWN 1
#endif

namespace platform BRENVO_EXPORT {
namespace {

// Large reads keep the drain loop to a few system calls per pipe-full.
constexpr qsizetype readChunk = 256 * 1024;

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

Status failureOf(int errorNumber, const char* call, const QString& program)
{
    return Status::failure(errorNumber, QStringLiteral("%1(%2): %3")
                                            .arg(QString::fromLatin1(call), program,
                                                 QString::fromLocal8Bit(std::strerror(errorNumber))));
}

// What the child does between vfork and exec, prepared by the parent beforehand: the child shares
// the parent's memory and may only make system calls, so nothing is allocated there.
struct ChildSetup {
    const char* program = nullptr;
    char* const* argv = nullptr;
    const char* workingFolder = nullptr;  // null: stay in the parent's folder
    int inputFd = -1;                     // dup2'd onto standard input when not -1
    int outputFd = -1;                    // dup2'd onto standard output when not -1
    int errorFd = -1;
    bool endWithParent = false;
    bool ownProcessGroup = false;  // lead a new process group, which a cancellation can end whole
    pid_t parent = 0;
    // Written by the child when a step fails, read by the parent once vfork has returned.
    volatile int failedErrno = 0;
    const char* volatile failedCall = nullptr;
};

#ifdef BRENVO_SPAWN_WITH_POSIX_SPAWN
// The child as posix_spawn makes it, for ThreadSanitizer's builds: the same streams, working
// folder, process group, signal handlers and mask as becomeChild sets up, and the same failures
// reported, but no PR_SET_PDEATHSIG, which posix_spawn cannot ask for: a child started under
// ThreadSanitizer outlives a killed program.
std::optional<pid_t> spawnChild(ChildSetup& setup, const char*& failedCall)
{
    struct SpawnSettings {
        posix_spawn_file_actions_t actions{};
        posix_spawnattr_t attributes{};
        SpawnSettings()
        {
            ::posix_spawn_file_actions_init(&actions);
            ::posix_spawnattr_init(&attributes);
        }
        ~SpawnSettings()
        {
            ::posix_spawnattr_destroy(&attributes);
            ::posix_spawn_file_actions_destroy(&actions);
        }
        SpawnSettings(const SpawnSettings&) = delete;
        SpawnSettings& operator=(const SpawnSettings&) = delete;
    } settings;
    const std::pair<int, int> streams[] = {
        {setup.inputFd, STDIN_FILENO}, {setup.outputFd, STDOUT_FILENO}, {setup.errorFd, STDERR_FILENO}};
    for (const auto& [from, to] : streams) {
        if (from >= 0)
            ::posix_spawn_file_actions_adddup2(&settings.actions, from, to);
    }
    if (setup.workingFolder != nullptr)
        ::posix_spawn_file_actions_addchdir_np(&settings.actions, setup.workingFolder);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (setup.ownProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        ::posix_spawnattr_setpgroup(&settings.attributes, 0);
    }
    sigset_t every;
    sigfillset(&every);
    ::posix_spawnattr_setsigdefault(&settings.attributes, &every);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&settings.attributes, &none);
    ::posix_spawnattr_setflags(&settings.attributes, flags);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, setup.program, &settings.actions, &settings.attributes, setup.argv, environ);
    if (error != 0) {
        failedCall = "posix_spawn";
        errno = error;
        return std::nullopt;
    }
    return pid;
}
#else
[[noreturn]] void failInChild(ChildSetup& setup, const char* call)
{
    setup.failedCall = call;
    setup.failedErrno = errno == 0 ? EINVAL : errno;
    ::_exit(127);
}

// Runs in the vfork child. Handlers the program installed are reset, as posix_spawn does: their
// code must not run in a child that shares the parent's stack, and exec would drop them anyway.
// SIGPIPE goes back to its default too, so a child such as `yes | head` ends quietly instead of
// complaining about a broken pipe on standard error.
[[noreturn]] void becomeChild(ChildSetup& setup)
{
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        struct sigaction action{};
        if (::sigaction(signalNumber, nullptr, &action) != 0)
            continue;
        if (signalNumber != SIGPIPE && (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN))
            continue;
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        ::sigaction(signalNumber, &action, nullptr);
    }
    // The kernel kills the child when the thread that started it ends; that thread waits for the
    // child, so this happens only when the program itself is killed. A parent already gone before
    // the setting took hold would never send it.
    if (setup.endWithParent) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            failInChild(setup, "prctl");
        if (::getppid() != setup.parent)
            ::_exit(127);
    }
    if (setup.ownProcessGroup && ::setpgid(0, 0) != 0)
        failInChild(setup, "setpgid");
    if (setup.inputFd >= 0 && ::dup2(setup.inputFd, STDIN_FILENO) < 0)
        failInChild(setup, "dup2");
    if (setup.outputFd >= 0 && ::dup2(setup.outputFd, STDOUT_FILENO) < 0)
        failInChild(setup, "dup2");
    if (setup.errorFd >= 0 && ::dup2(setup.errorFd, STDERR_FILENO) < 0)
        failInChild(setup, "dup2");
    if (setup.workingFolder != nullptr && ::chdir(setup.workingFolder) != 0)
        failInChild(setup, "chdir");
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(setup.program, setup.argv, environ);
    failInChild(setup, "execve");
}

// vfork rather than posix_spawn, so that the child can ask for PR_SET_PDEATHSIG before exec: it
// costs what posix_spawn costs, which is also built on a child sharing the parent's memory.
// Every signal is blocked around the vfork, so no handler runs in the child before it has reset
// them. Nullopt, with errno set, when the child cannot be made or its program not started.
std::optional<pid_t> spawnChild(ChildSetup& setup, const char*& failedCall)
{
    sigset_t all;
    sigfillset(&all);
    sigset_t previous;
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    setup.parent = ::getpid();
    const pid_t pid = ::vfork();
    if (pid == 0)
        becomeChild(setup);
    const int vforkErrno = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) {
        failedCall = "vfork";
        errno = vforkErrno;
        return std::nullopt;
    }
    if (setup.failedErrno != 0) {
        // The child has exited; it is reaped here, so it does not linger as a zombie.
        (void)retryOnInterrupt([pid] { return ::waitpid(pid, nullptr, 0); });
        failedCall = setup.failedCall;
        errno = setup.failedErrno;
        return std::nullopt;
    }
    return pid;
}
#endif

void waitForChild(pid_t pid, ProcessOutput& output)
{
    int status = 0;
    const pid_t waited = retryOnInterrupt([&] { return ::waitpid(pid, &status, 0); });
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
    return retryOnInterrupt([pid] { return ::waitpid(pid, nullptr, WNOHANG); }) != 0;
}

// Reaps the child without holding up the caller for more than a few milliseconds.
void releaseChild(pid_t pid)
{
    if (reapedNow(pid))
        return;
    if (const Descriptor exitNotice(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))); exitNotice.isOpen()) {
        pollfd polled{exitNotice.get(), POLLIN, 0};
        const int ready = retryOnInterrupt([&] { return ::poll(&polled, 1, exitGraceMilliseconds); });
        if (ready > 0 && reapedNow(pid))
            return;
    }
    try {
        std::thread([pid] { (void)retryOnInterrupt([pid] { return ::waitpid(pid, nullptr, 0); }); }).detach();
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
    const ssize_t count =
        retryOnInterrupt([&] { return ::read(fd, buffer.data() + used, static_cast<size_t>(readChunk)); });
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
            (void)retryOnInterrupt([&] { return ::sigtimedwait(&sigpipeOnly_, nullptr, &noWait); });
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
    const ssize_t count = retryOnInterrupt([&] {
        return ::write(input.fd->get(), input.remaining.data(), static_cast<size_t>(input.remaining.size()));
    });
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
        if (retryOnInterrupt([&] { return ::poll(polled.data(), polled.size(), -1); }) < 0)
            return errnoStatus("poll", {});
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

    std::vector<char*> argv;
    argv.reserve(argumentBytes.size() + 1);
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    ChildSetup setup;
    setup.program = program.constData();
    setup.argv = argv.data();
    setup.workingFolder = workingFolder.isEmpty() ? nullptr : workingFolder.constData();
    setup.inputFd = request.standardInput ? inputPipe.readEnd.get() : -1;
    setup.outputFd = captureOutput ? outputPipe.writeEnd.get() : -1;
    setup.errorFd = captureError ? errorPipe.writeEnd.get() : -1;
    // A child that is waited for dies with the program; one that is not may outlive it.
    setup.endWithParent = request.wait == WaitForExit::Yes;
    // Under a cancellation a waited child leads its own process group, which the cancellation ends.
    Cancellation* const cancellation = request.wait == WaitForExit::Yes ? CancellationScope::current() : nullptr;
    if (cancellation != nullptr && cancellation->isCancelled()) {
        run.status = failureOf(ECANCELED, "cancelled before the start of", request.program);
        return run;
    }
    setup.ownProcessGroup = cancellation != nullptr;
    const char* failedCall = nullptr;
    const std::optional<pid_t> spawned = spawnChild(setup, failedCall);
    if (!spawned) {
        run.status = failureOf(errno, failedCall, request.program);
        return run;
    }
    const pid_t pid = *spawned;
    if (cancellation != nullptr && !cancellation->adopt(pid))
        ::kill(-pid, SIGTERM);  // cancelled while it started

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
    if (cancellation != nullptr) {
        // The group is let go while its leader, ended but not yet reaped, still holds the number,
        // so a late cancel can never reach another program's group.
        if (run.status) {
            siginfo_t ended{};
            (void)retryOnInterrupt([&] { return ::waitid(P_PID, id_t(pid), &ended, WEXITED | WNOWAIT); });
        }
        cancellation->release(pid);
    }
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
