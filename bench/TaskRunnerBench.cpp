// Measures Tool::taskWithCmd and Tool::outputTaskWithCmd against QProcess running the same
// program directly, in the same run.
#include "tool/Tool+Task.h"

#include <benchmark/benchmark.h>

#include <QProcess>

#include <cstdio>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int64_t mebibyte = 1024 * 1024;

// The program for a row: /bin/true, or head writing that many bytes to standard output.
struct Program {
    QString path;
    QStringList arguments;
};

Program programFor(int64_t bytes)
{
    if (bytes == 0)
        return {QStringLiteral("/bin/true"), {}};
    return {QStringLiteral("/usr/bin/head"), {QStringLiteral("-c"), QString::number(bytes), QStringLiteral("/dev/zero")}};
}

// taskWithCmd shares standard output, so for the life of a row it goes to /dev/null, for both
// runners alike (the benchmark's report is written between rows).
class StandardOutputToNull {
public:
    StandardOutputToNull() : saved_(::dup(STDOUT_FILENO))
    {
        std::cout.flush();  // the report of the rows before
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~StandardOutputToNull()
    {
        std::cout.flush();
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    StandardOutputToNull(const StandardOutputToNull&) = delete;
    StandardOutputToNull& operator=(const StandardOutputToNull&) = delete;

private:
    int saved_;
};

void BM_TaskWithCmd(benchmark::State& state)
{
    const Program program = programFor(state.range(0));
    const StandardOutputToNull toNull;
    for (auto _ : state) {
        if (!Tool::taskWithCmd(program.path, program.arguments, QStringLiteral("/"))) {
            state.SkipWithError("the program failed");
            break;
        }
    }
}

// The peer's run: the program in "/", standard input shared, the outputs as mode says.
void runWithQProcess(QProcess& process, const Program& program, QProcess::ProcessChannelMode mode)
{
    process.setProcessChannelMode(mode);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.setWorkingDirectory(QStringLiteral("/"));
    process.start(program.path, program.arguments);
    process.waitForFinished(-1);
}

// The peer: the same program with the running program's streams, its exit status read.
void BM_QProcess_Task(benchmark::State& state)
{
    const Program program = programFor(state.range(0));
    const StandardOutputToNull toNull;
    for (auto _ : state) {
        QProcess process;
        runWithQProcess(process, program, QProcess::ForwardedChannels);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            state.SkipWithError("the program failed");
            break;
        }
    }
}

void BM_OutputTaskWithCmd(benchmark::State& state)
{
    const Program program = programFor(state.range(0));
    for (auto _ : state) {
        const QString output = Tool::outputTaskWithCmd(program.path, program.arguments, QStringLiteral("/"));
        if (output.size() != state.range(0)) {
            state.SkipWithError("unexpected output size");
            break;
        }
        benchmark::DoNotOptimize(output);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The peer: standard output read whole, standard error forwarded, decoded the same way.
void BM_QProcess_Output(benchmark::State& state)
{
    const Program program = programFor(state.range(0));
    for (auto _ : state) {
        QProcess process;
        runWithQProcess(process, program, QProcess::ForwardedErrorChannel);
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        if (output.size() != state.range(0)) {
            state.SkipWithError("unexpected output size");
            break;
        }
        benchmark::DoNotOptimize(output);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_TaskWithCmd)->Arg(0)->Arg(64 * mebibyte)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QProcess_Task)->Arg(0)->Arg(64 * mebibyte)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutputTaskWithCmd)->Arg(0)->Arg(64 * mebibyte)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QProcess_Output)->Arg(0)->Arg(64 * mebibyte)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
