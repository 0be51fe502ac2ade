// Measures Tool::simpleShell against QProcess running the same command line and collecting both
// streams, in the same run.
#include "tool/Tool+Shell.h"

#include <benchmark/benchmark.h>

#include <QProcess>

namespace {

// The command line for a row: "true", or head writing that many bytes to one stream.
QString commandLine(int64_t bytes, bool toStandardError)
{
    if (bytes == 0)
        return QStringLiteral("true");
    return QStringLiteral("head -c %1 /dev/zero%2").arg(bytes).arg(toStandardError ? QStringLiteral(" >&2") : QString());
}

void simpleShellRun(benchmark::State& state, bool toStandardError)
{
    const QString line = commandLine(state.range(0), toStandardError);
    for (auto _ : state) {
        QString err;
        const QString result = Tool::simpleShell(line, &err);
        if (result.size() + err.size() != state.range(0)) {
            state.SkipWithError("unexpected output size");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The peer: Qt's own runner, both streams read whole, then decoded the same way.
void qprocessRun(benchmark::State& state, bool toStandardError)
{
    const QString line = commandLine(state.range(0), toStandardError);
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
        process.waitForFinished(-1);
        const QString result = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        if (result.size() + err.size() != state.range(0)) {
            state.SkipWithError("unexpected output size");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_SimpleShell_Stdout(benchmark::State& state) { simpleShellRun(state, false); }
void BM_QProcess_Stdout(benchmark::State& state) { qprocessRun(state, false); }
void BM_SimpleShell_Stderr(benchmark::State& state) { simpleShellRun(state, true); }
void BM_QProcess_Stderr(benchmark::State& state) { qprocessRun(state, true); }

constexpr int64_t mebibyte = 1024 * 1024;

BENCHMARK(BM_SimpleShell_Stdout)->Arg(0)->Arg(mebibyte)->Arg(64 * mebibyte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QProcess_Stdout)->Arg(0)->Arg(mebibyte)->Arg(64 * mebibyte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleShell_Stderr)->Arg(64 * mebibyte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QProcess_Stderr)->Arg(64 * mebibyte)->Unit(benchmark::kMillisecond);

}  // namespace
