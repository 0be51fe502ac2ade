// Transfer progress: totals from the sources, progress from the landing folder as it fills, and
// the texts shown for it.
#include "transfer/ProgressText.h"
#include "transfer/TransferProgress.h"

#include "support/TemporaryFolder.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Transfer::Phase;
using Transfer::ProgressSnapshot;

class TransferProgressTest : public testsupport::TemporaryFolderTest {};

TEST_F(TransferProgressTest, TotalsComeFromTheSourcesAndProgressFromTheLandingFolder)
{
    writeFile(QStringLiteral("source/Mattes/a"), QByteArray(1000, 'a'));
    writeFile(QStringLiteral("source/Mattes/sub/b"), QByteArray(500, 'b'));
    writeFile(QStringLiteral("source/Presets/c"), QByteArray(250, 'c'));
    makeFolder(QStringLiteral("landing"));

    Transfer::TransferProgress progress;
    progress.copyStarting({pathOf(QStringLiteral("source/Mattes")), pathOf(QStringLiteral("source/Presets"))},
                          {pathOf(QStringLiteral("landing")), pathOf(QStringLiteral("not-yet"))});
    ProgressSnapshot snapshot = progress.snapshot();
    EXPECT_EQ(snapshot.phase, Phase::Copying);
    EXPECT_EQ(snapshot.filesTotal, 3);
    EXPECT_EQ(snapshot.bytesTotal, 1750u);

    // Each file lands whole, as a rename, so the measurer never sees it half written.
    const auto land = [this](const QString& relative, const QByteArray& content) {
        const QString written = writeFile(QStringLiteral("written/") + relative, content);
        makeFolder(relative.left(relative.lastIndexOf(u'/')));
        ASSERT_TRUE(QFile::rename(written, pathOf(relative)));
    };
    land(QStringLiteral("landing/Mattes/a"), QByteArray(1000, 'a'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.snapshot().filesDone == 1; }, 30000));
    snapshot = progress.snapshot();
    EXPECT_EQ(snapshot.bytesDone, 1000u);
    EXPECT_EQ(Transfer::percentDone(snapshot), 33);  // one file of three, and its bytes
    EXPECT_TRUE(snapshot.secondsLeft.has_value());

    // A landing folder that appears during the copy counts from then on.
    land(QStringLiteral("not-yet/Presets/c"), QByteArray(250, 'c'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.snapshot().filesDone == 2; }, 30000));
    EXPECT_EQ(progress.snapshot().bytesDone, 1250u);

    // The copies are over: what landed is all of it.
    progress.phaseChanged(Phase::Switching);
    snapshot = progress.snapshot();
    EXPECT_EQ(snapshot.phase, Phase::Switching);
    EXPECT_EQ(snapshot.filesDone, snapshot.filesTotal);
    EXPECT_EQ(snapshot.bytesDone, snapshot.bytesTotal);
    EXPECT_EQ(Transfer::percentDone(snapshot), 100);
}

TEST_F(TransferProgressTest, ThousandsOfEmptyFilesMoveTheBarAfterTheBytesAreIn)
{
    constexpr int kEmptyFiles = 3000;
    writeFile(QStringLiteral("source/Mattes/big"), QByteArray(1024 * 1024, 'b'));
    makeFolder(QStringLiteral("source/Presets"));
    makeFolder(QStringLiteral("landing/Presets"));
    const auto makeEmptyFiles = [this](const QString& folder, int from, int to) {
        for (int index = from; index < to; ++index) {
            QFile file(pathOf(folder + QStringLiteral("/e%1").arg(index)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    };
    makeEmptyFiles(QStringLiteral("source/Presets"), 0, kEmptyFiles);

    Transfer::TransferProgress progress;
    progress.copyStarting({pathOf(QStringLiteral("source/Mattes")), pathOf(QStringLiteral("source/Presets"))},
                          {pathOf(QStringLiteral("landing"))});
    ASSERT_EQ(progress.snapshot().filesTotal, kEmptyFiles + 1);

    // Every byte is in, yet nearly all of the work is still to do.
    const QString big = writeFile(QStringLiteral("written/big"), QByteArray(1024 * 1024, 'b'));
    makeFolder(QStringLiteral("landing/Mattes"));
    ASSERT_TRUE(QFile::rename(big, pathOf(QStringLiteral("landing/Mattes/big"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.snapshot().filesDone == 1; }, 30000));
    ProgressSnapshot snapshot = progress.snapshot();
    ASSERT_EQ(snapshot.bytesDone, snapshot.bytesTotal);
    EXPECT_LT(Transfer::percentDone(snapshot), 5);

    // Half of the empty files move the bar about half way, and the time left follows.
    makeEmptyFiles(QStringLiteral("landing/Presets"), 0, kEmptyFiles / 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.snapshot().filesDone == 1 + kEmptyFiles / 2; }, 30000));
    snapshot = progress.snapshot();
    EXPECT_GE(Transfer::percentDone(snapshot), 40);
    EXPECT_LE(Transfer::percentDone(snapshot), 60);
    EXPECT_TRUE(snapshot.secondsLeft.has_value());

    makeEmptyFiles(QStringLiteral("landing/Presets"), kEmptyFiles / 2, kEmptyFiles);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.snapshot().filesDone == 1 + kEmptyFiles; }, 30000));
    EXPECT_EQ(Transfer::percentDone(progress.snapshot()), 100);
}

TEST(ProgressText, TimeLeftAndPercent)
{
    const struct {
        std::optional<qint64> secondsLeft;
        const char* text;
    } times[] = {{std::nullopt, "残り時間を計算中"}, {0, "残り 0:00"}, {65, "残り 1:05"}, {3725, "残り 1:02:05"}};
    for (const auto& row : times) {
        ProgressSnapshot snapshot;
        snapshot.secondsLeft = row.secondsLeft;
        EXPECT_EQ(Transfer::timeLeftText(snapshot), QString::fromUtf8(row.text));
    }

    // A file weighs as much as kFile bytes: the unit of the rows below.
    constexpr quint64 kFile = Transfer::kBytesWorthOfAFile;
    const struct {
        qint64 filesDone, filesTotal;
        quint64 bytesDone, bytesTotal;
        int percent;
    } shares[] = {
        {1, 3, kFile, kFile, 50},           // one big file done, two empty ones to go
        {1, 4, 0, 0, 25},                   // only empty files
        {0, 1, kFile / 2, 3 * kFile, 12},   // half of a file's bytes landed
        {9, 4, 8 * kFile, 3 * kFile, 100},  // more landed than counted (files added meanwhile)
        {0, 0, 0, 0, 0},
    };
    for (const auto& row : shares) {
        ProgressSnapshot snapshot;
        snapshot.phase = Phase::Copying;
        snapshot.filesDone = row.filesDone;
        snapshot.filesTotal = row.filesTotal;
        snapshot.bytesDone = row.bytesDone;
        snapshot.bytesTotal = row.bytesTotal;
        EXPECT_EQ(Transfer::percentDone(snapshot), row.percent) << row.filesDone << '/' << row.filesTotal;
    }
}

TEST(TransferProgressPace, TimeLeftWeighsFilesAsTheBarDoes)
{
    constexpr quint64 kFile = Transfer::kBytesWorthOfAFile;
    const struct {
        const char* name;
        qint64 filesDone, filesTotal;
        quint64 bytesDone, bytesTotal;
        double secondsElapsed;
        std::optional<qint64> secondsLeft;
    } rows[] = {
        // All the bytes are in, yet two of three files, empty ones, are still to come.
        {"BytesDoneFilesNot", 1, 3, 2 * kFile, 2 * kFile, 12, 8},
        {"OnlyEmptyFiles", 1000, 4000, 0, 0, 10, 30},
        {"AllDone", 5, 5, 3 * kFile, 3 * kFile, 10, 0},
        {"NothingDoneYet", 0, 5, 0, 3 * kFile, 10, std::nullopt},
        {"NothingToCopy", 0, 0, 0, 0, 10, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProgressSnapshot snapshot;
        snapshot.phase = Phase::Copying;
        snapshot.filesDone = row.filesDone;
        snapshot.filesTotal = row.filesTotal;
        snapshot.bytesDone = row.bytesDone;
        snapshot.bytesTotal = row.bytesTotal;
        EXPECT_EQ(Transfer::secondsLeftAtPace(snapshot, row.secondsElapsed), row.secondsLeft);
    }
}

TEST(ProgressText, TheCommandLinesLine)
{
    ProgressSnapshot snapshot;
    snapshot.phase = Phase::Copying;
    snapshot.filesDone = 1234;
    snapshot.filesTotal = 5000;
    snapshot.bytesDone = 450;
    snapshot.bytesTotal = 1000;
    snapshot.bytesPerSecond = 12.3e6;
    snapshot.secondsLeft = 42;
    EXPECT_EQ(Transfer::progressLine(snapshot),
              QStringLiteral("コピー中   24%  1234/5000 ファイル  12.3 MB/s  残り 0:42"));
    snapshot.phase = Phase::Switching;
    EXPECT_EQ(Transfer::progressLine(snapshot), QStringLiteral("切り替え中"));
}

}  // namespace
