// Running a child program with vfork and exec and draining its pipes with poll.
#include "platform/system/Process.h"

#include "platform/system/Cancellation.h"
#include "platform/system/Descriptor.h"
#include "platform/system/Paths.h"
#include "platform/system/RetryOnInterrupt.h"
#include "platform/system/TextDecoding.h"
#include "platform/system/ThreadSanitizerBuild.h"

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
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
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

// The program, its arguments and its working folder as the bytes the system takes.
struct NativeCommand {
    QByteArray program;
    QByteArray workingFolder;
    std::vector<QByteArray> arguments;  // argv[0], the program, onwards
};

// Nullopt when any of the texts holds a NUL: the system takes each as a C string, and a NUL
// inside would silently cut it short and run something other than what was asked for.
[[nodiscard]] std::optional<NativeCommand> nativeCommand(const ProcessRequest& request)
{
    NativeCommand command;
    command.program = toNativePath(request.program);
    command.workingFolder = toNativePath(request.workingFolder);
    command.arguments.reserve(static_cast<size_t>(request.arguments.size()) + 1);
    command.arguments.push_back(command.program);
    for (const QString& argument : request.arguments)
        command.arguments.push_back(toNativePath(argument));
    const auto holdsNul = [](const QByteArray& bytes) { return bytes.contains('\0'); };
    if (holdsNul(command.workingFolder) || std::any_of(command.arguments.begin(), command.arguments.end(), holdsNul))
        return std::nullopt;
    return command;
}

// The null-terminated argument vector execve takes, pointing into arguments, which must outlive it.
[[nodiscard]] std::vector<char*> argumentVector(std::vector<QByteArray>& arguments)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

// The pipes of the streams the request captures or feeds; the others stay closed.
struct ChildPipes {
    Pipe input;
    Pipe output;
    Pipe error;
};

Status makePipes(const ProcessRequest& request, ChildPipes& pipes)
{
    if (request.standardInput) {
        if (Status status = makeInputPipe(pipes.input); !status)
            return status;
    }
    if (request.standardOutput == ChildStream::Capture) {
        if (Status status = makePipe(pipes.output); !status)
            return status;
    }
    if (request.standardError == ChildStream::Capture) {
        if (Status status = makePipe(pipes.error); !status)
            return status;
    }
    return Status::success();
}

// What the child is to do, pointing into command and argv, which must outlive it. An unmade pipe's
// descriptor is -1, which leaves that stream the running program's own.
[[nodiscard]] ChildSetup childSetup(const ProcessRequest& request, const NativeCommand& command,
                                    std::vector<char*>& argv, const ChildPipes& pipes, Cancellation* cancellation)
{
    ChildSetup setup;
    setup.program = command.program.constData();
    setup.argv = argv.data();
    setup.workingFolder = command.workingFolder.isEmpty() ? nullptr : command.workingFolder.constData();
    setup.inputFd = pipes.input.readEnd.get();
    setup.outputFd = pipes.output.writeEnd.get();
    setup.errorFd = pipes.error.writeEnd.get();
    // A child that is waited for dies with the program; one that is not may outlive it.
    setup.endWithParent = request.wait == WaitForExit::Yes;
    setup.ownProcessGroup = cancellation != nullptr;
    return setup;
}

// Writes the request's input and drains the captured streams into the output.
Status exchangeWithChild(const ProcessRequest& request, ChildPipes& pipes, ProcessOutput& output)
{
    PendingInput input;
    if (request.standardInput)
        input = {&pipes.input.writeEnd, QByteArrayView(*request.standardInput)};
    const bool captureOutput = request.standardOutput == ChildStream::Capture;
    const bool captureError = request.standardError == ChildStream::Capture;
    return drainPipes(input, captureOutput ? &pipes.output : nullptr, output.standardOutput,
                      captureError ? &pipes.error : nullptr, output.standardError);
}

// Lets the cancellation go of the child's group. That happens while its leader, ended but not yet
// reaped, still holds the number, so a late cancel can never reach another program's group.
void releaseGroup(Cancellation& cancellation, pid_t pid, const Status& drained)
{
    if (drained) {
        siginfo_t ended{};
        (void)retryOnInterrupt([&] { return ::waitid(P_PID, id_t(pid), &ended, WEXITED | WNOWAIT); });
    }
    cancellation.release(pid);
}

}  // namespace

ProcessRun runProcess(const ProcessRequest& request)
{
    ProcessRun run;
    std::optional<NativeCommand> command = nativeCommand(request);
    if (!command) {
        run.status = failureOf(EINVAL, "text with a NUL", request.program);
        return run;
    }
    ChildPipes pipes;
    if (run.status = makePipes(request, pipes); !run.status)
        return run;

    // Under a cancellation a waited child leads its own process group, which the cancellation ends.
    Cancellation* const cancellation = request.wait == WaitForExit::Yes ? CancellationScope::current() : nullptr;
    if (cancellation != nullptr && cancellation->isCancelled()) {
        run.status = failureOf(ECANCELED, "cancelled before the start of", request.program);
        return run;
    }
    std::vector<char*> argv = argumentVector(command->arguments);
    ChildSetup setup = childSetup(request, *command, argv, pipes, cancellation);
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
    pipes.input.readEnd.reset();
    pipes.output.writeEnd.reset();
    pipes.error.writeEnd.reset();

    run.status = exchangeWithChild(request, pipes, run.output);
    if (cancellation != nullptr)
        releaseGroup(*cancellation, pid, run.status);
    if (run.status && request.wait == WaitForExit::Yes) {
        waitForChild(pid, run.output);
    } else {
        // After a failed read the child may be blocked on a pipe nobody reads; closing our ends
        // lets it end, and it is reaped in the background.
        pipes.input.writeEnd.reset();
        pipes.output.readEnd.reset();
        pipes.error.readEnd.reset();
        releaseChild(pid);
    }
    return run;
}

JudgedRun judgeRun(ProcessRun run, SuccessRule rule)
{
    JudgedRun judged;
    judged.status = std::move(run.status);
    judged.output = std::move(run.output);
    if (!judged.status)
        return judged;
    judged.outputText = decodeUtf8(judged.output.standardOutput);
    judged.errorText = decodeUtf8(judged.output.standardError);
    const bool exitedWithZero = judged.output.exitCode == 0;
    const bool quiet = judged.errorText.isEmpty();
    switch (rule) {
        case SuccessRule::ExitCodeZero:
            judged.succeeded = exitedWithZero;
            break;
        case SuccessRule::QuietStandardError:
            judged.succeeded = quiet;
            break;
        case SuccessRule::CleanExit:
            judged.succeeded = exitedWithZero && quiet && !judged.outputText.isNull();
            break;
    }
    return judged;
}

JudgedRun runShell(const QString& commandLine, SuccessRule rule)
{
    ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = QStringList{QStringLiteral("-c")};
    if (!commandLine.isNull())
        request.arguments.append(commandLine);
    return judgeRun(runProcess(request), rule);
}

}  // namespace platform
