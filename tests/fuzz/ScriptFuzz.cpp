// Fuzz target: the script interpreter, parsing and running the input (UTF-8 source) with stand-in
// commands (ScriptCommandsStandIn.cpp) that touch nothing. As proof that no program starts, every
// way into exec that the C library offers is replaced here by one that fails the run; run with
// --spawn-guard-self-test, the target shows that the guard stops the library's process runner.
#include "FuzzCheck.h"
#include "ScriptCommandsStandIn.h"

#include "platform/script/Script.h"
#include "platform/system/Process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void refuseSpawn(const char* call)
{
    std::fprintf(stderr, "fuzz check failed: the script tried to start a program (%s)\n", call);
    std::abort();
}

}  // namespace

// These take the C library's place for the whole program, the library's runner (vfork, execve)
// included; glibc's system, popen and posix_spawn reach its own exec internally, so they are
// replaced too.
extern "C" {
pid_t fork() noexcept { refuseSpawn("fork"); }
pid_t vfork() noexcept { refuseSpawn("vfork"); }
int execve(const char*, char* const[], char* const[]) noexcept { refuseSpawn("execve"); }
int execv(const char*, char* const[]) noexcept { refuseSpawn("execv"); }
int execvp(const char*, char* const[]) noexcept { refuseSpawn("execvp"); }
int execvpe(const char*, char* const[], char* const[]) noexcept { refuseSpawn("execvpe"); }
int posix_spawn(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const[],
                char* const[])
{
    refuseSpawn("posix_spawn");
}
int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const[],
                 char* const[])
{
    refuseSpawn("posix_spawnp");
}
int system(const char*) { refuseSpawn("system"); }
FILE* popen(const char*, const char*) { refuseSpawn("popen"); }
}

namespace {

// Runs step in a child made with the raw fork system call, which the guard leaves alone, and
// tells whether the guard ended it before anything ran.
bool guardStops(const char* what, const std::function<void()>& step)
{
    std::fflush(stdout);
    const long pid = ::syscall(SYS_fork);
    if (pid == 0) {
        step();
        ::_exit(0);
    }
    int status = 0;
    const bool stopped = pid > 0 && ::waitpid(static_cast<pid_t>(pid), &status, 0) == pid && WIFSIGNALED(status) &&
                         WTERMSIG(status) == SIGABRT;
    std::printf("%s: %s\n", what, stopped ? "stopped by the guard" : "NOT STOPPED");
    return stopped;
}

int spawnGuardSelfTest()
{
    bool held = guardStops("the library's process runner", [] {
        platform::ProcessRequest request;
        request.program = QStringLiteral("/bin/true");
        (void)platform::runProcess(request);
    });
    held = guardStops("system", [] { [[maybe_unused]] const int status = std::system("true"); }) && held;
    held = guardStops("posix_spawn", [] {
        pid_t child = 0;
        char program[] = "/bin/true";
        char* const arguments[] = {program, nullptr};
        (void)::posix_spawn(&child, program, nullptr, nullptr, arguments, nullptr);
    }) && held;
    // And the interpreter's commands are the stand-ins.
    const platform::script::ScriptRun run = platform::script::runScript(QStringLiteral("do shell script \"true\""));
    const bool standIn = run.status && run.resultText == fuzzing::standInShellOutput + QStringLiteral("true");
    std::printf("do shell script: %s\n", standIn ? "the stand-in answered" : "NOT THE STAND-IN");
    return held && standIn ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (*argc == 2 && std::strcmp((*argv)[1], "--spawn-guard-self-test") == 0)
        std::exit(spawnGuardSelfTest());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString source = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const platform::script::ScriptRun run = platform::script::runScript(source);
    fuzzing::check(run.status || !run.status.message.isEmpty(), "a failed run says nothing of why");
    return 0;
}
