// Measures replaceOfString and csvStringSeparate against QString::replace and QString::split.
#include "text/BrenvoCsv.h"
#include "text/BrenvoReplace.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <map>

namespace {

// Prose-like text of the given number of UTF-16 code units in which "ab" occurs about once
// every ten code units, so a 50-million-unit text (100 MB) holds about five million matches.
const QString& proseText(qsizetype codeUnits)
{
    static std::map<qsizetype, QString> texts;
    // Each length is built once and kept for the process. Map references stay valid when other
    // lengths are added, so the returned reference remains usable.
    QString& text = texts[codeUnits];
    if (text.isEmpty()) {
        const QString words[] = {u"abc "_qs, u"tab "_qs, u"slab "_qs, u"xyz "_qs, u"crab "_qs, u"lorem "_qs, u"abbey "_qs,
                                 u"\u3042\u3044 "_qs, u"q "_qs, u"stable, "_qs};
        // The longest word has 8 units and is appended only while the text is still short of
        // codeUnits, so the overshoot is at most 7 and fits in the extra 8.
        text.reserve(codeUnits + 8);
        // 7 and the ten words share no factor, so the step visits each word once in every ten
        // appends, in the order 0, 7, 4, 1, 8, 5, 2, 9, 6, 3.
        for (size_t index = 0; text.size() < codeUnits; ++index)
            text.append(words[(index * 7) % std::size(words)]);
        // Cuts the last word's overshoot, so that the size is exactly the requested row argument.
        text.truncate(codeUnits);
    }
    return text;
}

// One realistic CSV line per index: quoted fields with commas, an empty field, Japanese text.
QStringList csvLines(qsizetype count)
{
    QStringList lines;
    lines.reserve(count);
    for (qsizetype index = 0; index < count; ++index) {
        // Each arg() fills the lowest-numbered marker left, so the order of the calls matters.
        // Index 61 gives seconds "01", the quoted pair "61,061" and "note 1891".
        lines.append(QStringLiteral("%1,\"Tanaka, Hiroshi %2\",2013/04/05 06:07:%3,\"%4,%5\",\u6771\u4EAC,,note %6,42")
                         .arg(index)
                         .arg(index % 97)
                         .arg(index % 60, 2, 10, QLatin1Char('0'))
                         .arg(index % 1000)
                         .arg(index % 1000, 3, 10, QLatin1Char('0'))
                         .arg(index * 31 % 10007));
    }
    return lines;
}

struct Replacement {
    QString search;
    QString replacement;
};

// 0: the same length, 1: longer, 2: shorter.
Replacement replacementOfKind(int64_t kind)
{
    switch (kind) {
    case 0:
        return {u"ab"_qs, u"xy"_qs};
    case 1:
        return {u"ab"_qs, u"a-b"_qs};
    // Every kind other than 0 and 1 lands here.
    default:
        return {u"ab"_qs, u"b"_qs};
    }
}

void setReplaceCounters(benchmark::State& state, const QString& text)
{
    // A UTF-16 code unit takes two bytes, so 10,000,000 units count as 20 MB an iteration. Only
    // the subject is counted, not the result, which keeps rates comparable between kinds.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void BM_ReplaceOfString(benchmark::State& state)
{
    const QString& text = proseText(state.range(0));
    const Replacement replacement = replacementOfKind(state.range(1));
    for (auto _ : state) {
        QString result = BrenvoReplace::replaceOfString(text, replacement.search, replacement.replacement);
        benchmark::DoNotOptimize(result.constData());
    }
    setReplaceCounters(state, text);
}

// The peer: a copy of the subject replaced in place, since QString::replace changes its string.
void BM_QStringReplace(benchmark::State& state)
{
    const QString& text = proseText(state.range(0));
    const Replacement replacement = replacementOfKind(state.range(1));
    for (auto _ : state) {
        // Copying a QString only shares its data. The real copy comes when replace changes it, so
        // its cost is timed, and the cached text stays intact for later rows.
        QString result = text;
        result.replace(replacement.search, replacement.replacement);
        benchmark::DoNotOptimize(result.constData());
    }
    setReplaceCounters(state, text);
}

void replaceArguments(benchmark::internal::Benchmark* benchmark)
{
    // Two lengths by three kinds make six rows; the order in Args is what range(0) and range(1)
    // read.
    for (const int64_t codeUnits : {10'000'000, 50'000'000}) {
        for (const int64_t kind : {0, 1, 2})
            benchmark->Args({codeUnits, kind});
    }
    benchmark->ArgNames({"units", "kind"})->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

BENCHMARK(BM_ReplaceOfString)->Apply(replaceArguments);
BENCHMARK(BM_QStringReplace)->Apply(replaceArguments);

void BM_CsvStringSeparate(benchmark::State& state)
{
    // Built before the loop, so making the lines is not timed.
    const QStringList lines = csvLines(state.range(0));
    for (auto _ : state) {
        for (const QString& line : lines) {
            std::optional<QStringList> fields = BrenvoCsv::csvStringSeparate(line);
            benchmark::DoNotOptimize(fields);
        }
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}

// The peer splits at every comma, quoted ones too: a line from csvLines gives 10 pieces, though it
// has 8 fields when quotes are honoured. It is a yardstick for speed, not for the same result.
void BM_QStringSplit(benchmark::State& state)
{
    const QStringList lines = csvLines(state.range(0));
    for (auto _ : state) {
        for (const QString& line : lines) {
            QStringList fields = line.split(u',');
            benchmark::DoNotOptimize(fields);
        }
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}

// One long line of many fields, to show the cost within a line grows linearly too.
QString longCsvLine(qsizetype fields)
{
    QString line;
    // Every third field is quoted with a comma inside, and each ends with a comma: three fields
    // give "1,234",field,field, with an empty piece after the last comma.
    for (qsizetype index = 0; index < fields; ++index)
        line.append(index % 3 == 0 ? u"\"1,234\","_qs : u"field,"_qs);
    return line;
}

void BM_CsvStringSeparateLongLine(benchmark::State& state)
{
    const QString line = longCsvLine(state.range(0));
    for (auto _ : state) {
        std::optional<QStringList> fields = BrenvoCsv::csvStringSeparate(line);
        benchmark::DoNotOptimize(fields);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QStringSplitLongLine(benchmark::State& state)
{
    const QString line = longCsvLine(state.range(0));
    for (auto _ : state) {
        QStringList fields = line.split(u',');
        benchmark::DoNotOptimize(fields);
    }
    // Counts the fields asked for, not the pieces split returns, so both long-line rates share one
    // unit.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The two sizes are ten times apart, so with linear cost the items per second stay about level.
BENCHMARK(BM_CsvStringSeparate)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_QStringSplit)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CsvStringSeparateLongLine)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_QStringSplitLongLine)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
