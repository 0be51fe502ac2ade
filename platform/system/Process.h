// Running a child program with vfork and exec and collecting what it writes, for the shell and
// task runners.
#pragma once

#include "brenvo/Export.h"

#include "platform/system/Status.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform BRENVO_EXPORT {

// Where one of the child's output streams goes.
enum class ChildStream {
    Capture,  // a pipe that the runner reads to its end
    Share,    // the running program's own descriptor, inherited unchanged
};

// Whether run() blocks until the child has exited and reports its status.
enum class WaitForExit {
    Yes,
    // Return once the captured streams reach their end and the child has exited, or after a few
    // milliseconds' grace when it has not: a child still running then is reaped in the
    // background, so it never lingers as a zombie.
    No,
};

// What to run and how: runProcess's argument.
struct ProcessRequest {
    // The executable's path, used unchanged: no "~", no PATH search; a relative path is taken
    // from the child's working folder.
    QString program;
    QStringList arguments;     // argv[1] onwards, each passed as it is
    QString workingFolder;     // empty: the running program's current folder
    ChildStream standardOutput = ChildStream::Capture;  // captured, or the running program's own
    ChildStream standardError = ChildStream::Capture;   // captured, or the running program's own
    // nullopt: the child shares the running program's standard input. Otherwise its standard
    // input is a pipe that receives exactly these bytes and is then closed, so the child reads
    // them and then the end of the file. A child that stops reading early (or never reads) ends
    // the writing quietly; the running program never sees a SIGPIPE from it.
    std::optional<QByteArray> standardInput = std::nullopt;
    WaitForExit wait = WaitForExit::Yes;  // whether runProcess waits for the child's exit
};

// What a child wrote and how it ended.
struct ProcessOutput {
    QByteArray standardOutput;  // everything the child wrote, when captured; else empty
    QByteArray standardError;   // the same for its standard error
    // The exit code when the runner waited and the child exited normally; nullopt when it was
    // not waited for or was ended by a signal.
    std::optional<int> exitCode;
};

// The outcome of runProcess: the output, or why the child could not be started or read.
struct [[nodiscard]] ProcessRun {
    Status status;         // failure: the child could not be started, or its pipes not read
    ProcessOutput output;  // what it wrote and how it ended, when status is a success
};

// Starts request.program with the running program's environment, writes the given standard input
// and drains the captured streams together until all reach their end, so a child that fills one
// pipe while the runner writes or reads another never stalls. The end of a pipe comes when every process holding
// its writing end has closed it: a background grandchild that keeps it open keeps the run going.
// A program that cannot be started (missing, not executable, a working folder that does not
// exist, an argument list too long, a NUL character in any of the texts) is a failure status; a
// non-zero exit code is not.
// A child that is waited for (WaitForExit::Yes) is killed by the kernel when the program is
// killed before it ends (PR_SET_PDEATHSIG), so no copy or shell of a killed run carries on
// unnoticed; its own children are not, unless the program it runs execs them in its place (as
// "sh -c 'exec cp a b'" does). A build with ThreadSanitizer, whose runtime cannot follow vfork,
// starts children with posix_spawn, which cannot ask for this.
// Under a CancellationScope (Cancellation.h) a waited child leads a process group of its own, which
// the cancellation ends with SIGTERM, grandchildren included; once cancelled, nothing starts and
// the call fails with ECANCELED.
[[nodiscard]] ProcessRun runProcess(const ProcessRequest& request);

// What makes a finished run a success, for the callers that run a command line and keep or drop
// its output as a whole. Standard error "holds text" when it decodes as UTF-8 to one or more
// characters: bytes that are not valid UTF-8 count as nothing written.
enum class SuccessRule {
    // The exit code is 0; standard error may hold anything. A child ended by a signal fails.
    ExitCodeZero,
    // Standard error holds no text, whatever the exit code: `exit 3` succeeds, a command that
    // works but warns fails.
    QuietStandardError,
    // All of these: the exit code is 0, standard error holds no text and standard output is
    // valid UTF-8.
    CleanExit,
};

// A run judged by a SuccessRule, with both captured streams decoded once.
struct [[nodiscard]] JudgedRun {
    Status status;          // failure: the child could not be started, or its pipes not read
    ProcessOutput output;   // the bytes as runProcess gathered them
    QString outputText;     // standard output decoded as UTF-8: "" when empty, null when not UTF-8
    QString errorText;      // standard error decoded the same way
    bool succeeded = false; // status is a success and the rule holds
};

// Judges a finished run by the rule, decoding its streams once; a failed status never succeeds.
[[nodiscard]] JudgedRun judgeRun(ProcessRun run, SuccessRule rule);

// Runs commandLine with "/bin/sh -c", unchanged (callers quote what they put into it:
// quoteForShell), both streams captured and the shell waited for, as runProcess does (a
// CancellationScope ends it), then judges the run by the rule. A null command line gives the
// shell "-c" alone, which it refuses; an empty one runs nothing and exits 0. Nothing is logged:
// what a failure means is the caller's to say.
[[nodiscard]] JudgedRun runShell(const QString& commandLine, SuccessRule rule);

}  // namespace platform
