// Export into a ZIP archive, import and verify from one, through the real program: the round trip,
// an archive zipped by hand, hostile archives, kills at named steps and a full disk.
#include "TransferScenarios.h"

#include "support/NamedRow.h"
#include "support/ProgramRun.h"
#include "support/ScratchMount.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>

#include <signal.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

namespace transfertest {
namespace {

// Runs the built program as a child process on a scratch home folder and checks its exit status,
// its messages and the file trees it leaves. SetUp lays out the host folders and keeps a snapshot
// in hostBefore; a test then gets an archive, runs commands on it, and compares a new snapshot
// with the tree it expects. Archives come from the program itself, from the zip command, or from
// the test's own writer, which can also store hostile entries. Interrupted runs set
// QL_MASK_PRESET_STOP_AT, so that the program halts at a named step before the kill or signal
// arrives.
const QByteArray kProgram = QByteArrayLiteral(QL_MASK_PRESET_EXECUTABLE);
const QString kImported = QStringLiteral("取り込みに成功しました\n");
const QString kRefused = QStringLiteral("アーカイブを取り込めません\n");
const QString kFinished = QStringLiteral("前回中断された取り込みを完了しました\n");
const QString kUndone = QStringLiteral("前回中断された取り込みを取り消しました\nマスク・プリセットは取り込み前の状態に戻っています\n");
constexpr time_t kOldTime = 981173106;  // 2001-02-03 04:05:06 UTC

struct Ran {
    int exitCode;
    QString out;
    QString err;
};

// What a test sees of an item beyond its bytes: a link's target and a modification time.
struct ItemMeta {
    QString linkTarget;
    qint64 modified = 0;
    bool operator==(const ItemMeta&) const = default;
};

// Uses lstat, so a link is described itself and not the file it points to. A missing path gives
// the target "<missing>" and time 0, so a failed comparison shows the cause.
ItemMeta metaOf(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return {QStringLiteral("<missing>"), 0};
    // readlink adds no terminator, so its returned length cuts the buffer. A failure gives -1,
    // which becomes 0 and an empty target, the same as for an item that is not a link.
    QByteArray target(4096, '\0');
    const ssize_t length = S_ISLNK(info.st_mode) ? ::readlink(native.constData(), target.data(), size_t(target.size())) : 0;
    return {QFile::decodeName(target.left(std::max<ssize_t>(length, 0))), qint64(info.st_mtim.tv_sec)};
}

// The tree as ZIP entries, folders ("a/") as folder entries, as an export of it would hold them.
QList<testsupport::ZipEntry> zipEntriesOf(const Tree& tree, const QByteArray& prefix = {})
{
    QList<testsupport::ZipEntry> entries;
    for (auto item = tree.begin(); item != tree.end(); ++item) {
        testsupport::ZipEntry entry;
        entry.name = prefix + item.key().toUtf8();
        entry.utf8Flag = true;
        entry.data = item.value();
        // The trailing slash decides both this field and the kind: "Mattes/" becomes a stored
        // folder entry, "Mattes/a" a deflated file.
        entry.deflated = !item.key().endsWith(u'/');
        entry.kind = item.key().endsWith(u'/') ? testsupport::ZipEntry::Kind::Folder : testsupport::ZipEntry::Kind::File;
        entries.append(entry);
    }
    return entries;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator generator(22);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

class ArchiveTest : public TransferTest {
protected:
    void SetUp() override
    {
        prepareHome(QStringLiteral("home"));
        // A link inside the data, an old time and a Japanese name, which the archive must keep.
        ASSERT_TRUE(QFile::link(QStringLiteral("keep.qlm"), hostMattes() + QStringLiteral("/link")));
        lay(hostPresets(), {{QStringLiteral("暖色/日本語.qlp"), QByteArray("japanese preset ").repeated(100)}});
        // Larger than what the writer compresses whole: this one is compressed as it is read.
        QByteArray large;
        // The numbers 0 to 699999, each followed by a space, come to 4,788,890 bytes.
        for (int i = 0; i < 700000; ++i)
            large += QByteArray::number(i) + ' ';
        lay(hostMattes(), {{QStringLiteral("Portrait/large.qlm"), large}});
        setOldTime(hostMattes() + QStringLiteral("/keep.qlm"));
        // Taken last, so that hostBefore includes the link, the Japanese name and the large file;
        // taken earlier, the checks for an unchanged host would fail.
        hostBefore = snapshot(hostApp());
    }

    static void overwrite(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static void setOldTime(const QString& path)
    {
        const struct utimbuf times{kOldTime, kOldTime};
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    }

    // Runs the program once to its end; more holds environment variables laid over the usual ones.
    // The exit code is taken through finish() before out() and err() are read, so both texts
    // belong to an ended run.
    Ran run(const QList<QByteArray>& arguments, const QMap<QByteArray, QByteArray>& more = {}) const
    {
        testsupport::ProgramRun program(kProgram, arguments, environment(more), root());
        const int exitCode = program.finish();
        return {exitCode, program.out(), program.err()};
    }

    QMap<QByteArray, QByteArray> environment(const QMap<QByteArray, QByteArray>& more = {}) const
    {
        QMap<QByteArray, QByteArray> variables{{"HOME", QFile::encodeName(home())}, {"QL_MASK_PRESET_STOP_AT", QByteArray()}};
        // Inserting a whole map replaces keys that are already there, so a test's own
        // QL_MASK_PRESET_STOP_AT wins over the default above.
        variables.insert(more);
        return variables;
    }

    QString writeArchive(const QString& relative, const QList<testsupport::ZipEntry>& entries)
    {
        return writeFile(relative, testsupport::zipArchive(entries));
    }

    static QStringList entriesOf(const QString& folder)
    {
        // Hidden and System widen the listing, so a left-over partial file, whose name starts with
        // a dot, cannot escape the checks for an empty or clean folder.
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
};

// Exports, reads the archive with Python, then changes the host and imports twice, first keeping
// extra files and then deleting first. The order matters, as each step starts from the host state
// the one before it left.
TEST_F(ArchiveTest, RoundTripKeepsTreesLinksAndTimes)
{
    const QString dest = pathOf(QStringLiteral("dest"));
    Ran exported = run({"export", QFile::encodeName(dest), "--archive", "--verify"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_EQ(exported.out, QStringLiteral("書き出しに成功しました\n「QLMaskPresetData.zip」のファイル名で書き出しました\n"));
    EXPECT_EQ(entriesOf(dest), QStringList{QStringLiteral("QLMaskPresetData.zip")});
    const QString archive = dest + QStringLiteral("/QLMaskPresetData.zip");

    // Read by another reader: every name below QLMaskPresetData/ and flagged as UTF-8, files
    // deflated where that makes them smaller, the link stored as a link with its target.
    QProcess reader;
    // A second implementation catches a mistake that the program's own writer and reader might
    // share. Each line gives the name, flag bit 0x800, the compression method and the Unix mode
    // from the upper 16 bits of the external attributes.
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys, zipfile\n"
                                                       "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                                       "    print(i.filename, i.flag_bits & 0x800, i.compress_type, oct(i.external_attr >> 16))\n"),
                  archive});
    ASSERT_TRUE(reader.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("QLMaskPresetData/Mattes/")) ||
                    line.startsWith(QStringLiteral("QLMaskPresetData/Presets/")))
            << line.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("QLMaskPresetData/Presets/暖色/日本語.qlp 2048 8 0o100644")));
    EXPECT_TRUE(lines.contains(QStringLiteral("QLMaskPresetData/Mattes/link 2048 0 0o120777")));
    EXPECT_TRUE(lines.contains(QStringLiteral("QLMaskPresetData/Mattes/.host-hidden 2048 0 0o100644")));

    // The next one is numbered as the folder export numbers its folders.
    EXPECT_EQ(run({"export", QFile::encodeName(dest), "--archive"}).out,
              QStringLiteral("書き出しに成功しました\n「QLMaskPresetData-2.zip」のファイル名で書き出しました\n"));
    Ran verified = run({"verify", QFile::encodeName(archive)});
    EXPECT_EQ(verified.exitCode, 0) << verified.err.toStdString();
    EXPECT_EQ(verified.out, QStringLiteral("エクスポートはホストのデータと一致しています\n"));

    // The host changes: verify says how, and each import brings the archive's data back.
    overwrite(hostMattes() + QStringLiteral("/m1"), "changed");
    overwrite(hostMattes() + QStringLiteral("/extra"), "extra");
    ASSERT_TRUE(QFile::remove(hostMattes() + QStringLiteral("/link")));
    verified = run({"verify", QFile::encodeName(archive)});
    EXPECT_EQ(verified.exitCode, 1);
    // Three changes were made above, one file altered, one added and one link removed, and three
    // non-empty lines are expected.
    EXPECT_EQ(verified.out.split(u'\n', Qt::SkipEmptyParts).size(), 3) << verified.out.toStdString();

    Ran imported = run({"import", QFile::encodeName(archive)});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.out, kImported);
    // Without --delete-first the import restores m1 and the link but leaves the added file, so the
    // expected tree is hostBefore plus extra.
    Tree keeping = hostBefore;
    keeping.insert(QStringLiteral("Mattes/extra"), "extra");
    EXPECT_EQ(snapshot(hostApp()), keeping);

    imported = run({"import", QFile::encodeName(archive), "--delete-first", "--verify"});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(snapshot(hostApp()), hostBefore);
    EXPECT_EQ(metaOf(hostMattes() + QStringLiteral("/link")).linkTarget, QStringLiteral("keep.qlm"));
    EXPECT_EQ(metaOf(hostMattes() + QStringLiteral("/keep.qlm")).modified, kOldTime);
    EXPECT_EQ(run({"verify", QFile::encodeName(archive)}).exitCode, 0);
}

TEST_F(ArchiveTest, ArchiveZippedByHandImportsWithOrWithoutItsTopFolder)
{
    if (!QFileInfo(QStringLiteral("/usr/bin/zip")).isExecutable())
        GTEST_SKIP() << "Debian's zip is not installed (run.sh installs it)";
    lay(pathOf(QStringLiteral("byhand/QLMaskPresetData")), standardSourceTree());
    // The first row zips QLMaskPresetData from its parent, so the names begin with that folder;
    // the second zips from inside it, so Mattes and Presets stand at the top of the archive. Both
    // must import to the same tree.
    const struct {
        const char* name;
        QString folder;
        QStringList operands;
    } rows[] = {{"top folder", pathOf(QStringLiteral("byhand")), {QStringLiteral("QLMaskPresetData")}},
                {"at the top", pathOf(QStringLiteral("byhand/QLMaskPresetData")), {QStringLiteral("Mattes"), QStringLiteral("Presets")}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The host is laid out again for each row, because the import of the row before has
        // changed it.
        lay(hostApp(), standardHostTree());
        const QString archive = pathOf(QStringLiteral("%1.zip").arg(QString::fromLatin1(row.name).replace(u' ', u'-')));
        QProcess zip;
        zip.setWorkingDirectory(row.folder);
        zip.start(QStringLiteral("/usr/bin/zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-r"), archive} + row.operands);
        ASSERT_TRUE(zip.waitForFinished(60000));
        ASSERT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
        const Ran imported = run({"import", QFile::encodeName(archive), "--delete-first"});
        EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
        EXPECT_EQ(snapshot(hostApp()), hostAfterImportDeleting());
    }
}

// No archive here has a usable pair of folders: one lacks Presets, one has its folders under
// different parents, one has Presets as a file, and the last is no ZIP at all. The three rows ask
// for --delete-first on purpose: a program that deleted before checking the archive would fail the
// snapshot.
TEST_F(ArchiveTest, ArchiveWithoutBothFoldersOrUnreadableChangesNothing)
{
    const struct {
        const char* name;
        QList<testsupport::ZipEntry> entries;
        QString err;
    } rows[] = {
        {"Mattes only", zipEntriesOf({{QStringLiteral("Mattes/"), {}}, {QStringLiteral("Mattes/a"), "a"}}),
         QStringLiteral("インポートする情報が含まれていません\n選択したアーカイブ内に「Mattes」「Presets」のフォルダが含まれていません\n")},
        {"two top folders", zipEntriesOf({{QStringLiteral("Mattes/"), {}}, {QStringLiteral("x/Presets/"), {}},
                                          {QStringLiteral("y/Mattes/"), {}}}),
         QStringLiteral("インポートする情報が含まれていません\n選択したアーカイブ内に「Mattes」「Presets」のフォルダが含まれていません\n")},
        {"Presets a file", zipEntriesOf({{QStringLiteral("Mattes/"), {}}, {QStringLiteral("Presets"), "file"}}),
         QStringLiteral("インポートする情報が含まれていません\n選択したアーカイブ内に「Mattes」「Presets」のフォルダが含まれていません\n")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString archive = writeArchive(QStringLiteral("in.zip"), row.entries);
        for (const QList<QByteArray>& options : {QList<QByteArray>{}, QList<QByteArray>{"--dry-run"}}) {
            const Ran imported = run(QList<QByteArray>{"import", QFile::encodeName(archive), "--delete-first"} + options);
            EXPECT_EQ(imported.exitCode, 1);
            EXPECT_EQ(imported.err, row.err);
            EXPECT_EQ(snapshot(hostApp()), hostBefore);
        }
    }
    const QString notAnArchive = writeFile(QStringLiteral("notes.zip"), "not a zip");
    const Ran imported = run({"import", QFile::encodeName(notAnArchive)});
    EXPECT_EQ(imported.exitCode, 1);
    EXPECT_TRUE(imported.err.startsWith(QStringLiteral("アーカイブを読み込めません\n"))) << imported.err.toStdString();
    // Status 1 from verify means that the data differs, as in the round trip, so an archive that
    // cannot be read has to give 2 instead.
    EXPECT_EQ(run({"verify", QFile::encodeName(notAnArchive)}).exitCode, 2);
    EXPECT_EQ(snapshot(hostApp()), hostBefore);
}

TEST_F(ArchiveTest, DryRunOfAnArchiveTellsWhatWouldChangeAndChangesNothing)
{
    // The top folder is called Backup here and not QLMaskPresetData, so finding Mattes and Presets
    // cannot depend on the export's own folder name.
    const QString archive = writeArchive(QStringLiteral("in.zip"), zipEntriesOf(standardSourceTree(), "Backup/"));
    const Ran preview = run({"import", QFile::encodeName(archive), "--dry-run", "--list"});
    EXPECT_EQ(preview.exitCode, 0) << preview.err.toStdString();
    // fresh.qlm, Deep/.inner and cool; m1 and warm.
    EXPECT_TRUE(preview.out.contains(QStringLiteral("追加: 3 件\n"))) << preview.out.toStdString();
    EXPECT_TRUE(preview.out.contains(QStringLiteral("置き換え: 2 件\n"))) << preview.out.toStdString();
    EXPECT_EQ(snapshot(hostApp()), hostBefore);
    // The temporary folder is shared with other programs, so only names holding the preview's own
    // prefix are looked for.
    EXPECT_EQ(entriesOf(QDir::tempPath()).filter(QStringLiteral("ql-mask-preset-preview-")), QStringList());
}

struct HostileRow : testsupport::NamedRow {
    testsupport::ZipEntry entry;
    const char* because;  // what the second line of the refusal holds
};

class HostileArchiveTest : public ArchiveTest, public ::testing::WithParamInterface<HostileRow> {};

// Each row adds one bad entry to an archive that is otherwise good, so skipping that entry and
// importing the rest would show as a changed host. Both import modes must refuse the whole
// archive.
TEST_P(HostileArchiveTest, IsRefusedWholeWithTheHostUnchanged)
{
    QList<testsupport::ZipEntry> entries = zipEntriesOf(standardSourceTree());
    // Last, so that everything before it would be unpacked by a careless reader.
    entries.append(GetParam().entry);
    const QString archive = writeArchive(QStringLiteral("box/hostile.zip"), entries);
    for (const bool deleteFirst : {false, true}) {
        SCOPED_TRACE(deleteFirst ? "deleting first" : "keeping");
        QList<QByteArray> arguments{"import", QFile::encodeName(archive)};
        if (deleteFirst)
            arguments.append("--delete-first");
        const Ran imported = run(arguments);
        EXPECT_EQ(imported.exitCode, 1);
        EXPECT_TRUE(imported.err.startsWith(kRefused)) << imported.err.toStdString();
        EXPECT_TRUE(imported.err.contains(QString::fromUtf8(GetParam().because))) << imported.err.toStdString();
        EXPECT_EQ(imported.out, QString());
        // The host app folder whole: no work folder left beside the host folders either.
        EXPECT_EQ(snapshot(hostApp()), hostBefore);
        // The archive lies in a folder of its own, so a file that escaped to a place beside it
        // would show in this listing.
        EXPECT_EQ(entriesOf(pathOf(QStringLiteral("box"))), QStringList{QStringLiteral("hostile.zip")});
    }
}

testsupport::ZipEntry hostile(const char* name, testsupport::ZipEntry::Kind kind = testsupport::ZipEntry::Kind::File,
                              const char* data = "x")
{
    testsupport::ZipEntry entry;
    entry.name = name;
    entry.kind = kind;
    // For a link the data is its target, as in the row that passes "/etc".
    entry.data = data;
    return entry;
}

testsupport::ZipEntry encrypted()
{
    testsupport::ZipEntry entry = hostile("Mattes/secret.qlm");
    entry.encryptedFlag = true;
    return entry;
}

// Four rows try to leave by the entry's name, three by a link's target, and one is marked
// encrypted. Link targets count from the link's own folder: for Mattes/mid, "Deep/../../.." goes
// down to Mattes/Deep, back to Mattes, up to the top and then out of it. That row catches a check
// that looks only for a leading "..".
INSTANTIATE_TEST_SUITE_P(
    Archive, HostileArchiveTest,
    ::testing::Values(
        HostileRow{{"DotDot"}, hostile("Mattes/../../escaped"), "outside"},
        HostileRow{{"Absolute"}, hostile("/tmp/escaped-absolute"), "outside"},
        HostileRow{{"DriveLetter"}, hostile("C:/escaped"), "outside"},
        HostileRow{{"BackslashDotDot"}, hostile("Mattes\\..\\..\\escaped"), "outside"},
        HostileRow{{"LinkToAbsolute"}, hostile("Mattes/out", testsupport::ZipEntry::Kind::Link, "/etc"), "外を指すリンク"},
        HostileRow{{"LinkClimbingOut"}, hostile("Mattes/up", testsupport::ZipEntry::Kind::Link, "../../escaped"), "外を指すリンク"},
        HostileRow{{"LinkClimbingAfterAName"}, hostile("Mattes/mid", testsupport::ZipEntry::Kind::Link, "Deep/../../.."),
                   "外を指すリンク"},
        HostileRow{{"Encrypted"}, encrypted(), "encrypted"}),
    testsupport::RowName());

struct KillStep : testsupport::NamedRow {
    const char* stopAt;
    bool deleteFirst;
    bool importWhole;  // the next run finds the whole import (else the originals)
};

class KilledArchiveImportTest : public ArchiveTest, public ::testing::WithParamInterface<KillStep> {};

// Stops an import at a named step and kills it, then runs verify as the next command. Recovery
// must therefore happen even when the next run is not an import, and its message must say which
// way it went.
TEST_P(KilledArchiveImportTest, NextRunFindsTheOriginalsOrTheWholeImport)
{
    const KillStep& step = GetParam();
    const QString archive = writeArchive(QStringLiteral("in.zip"), zipEntriesOf(standardSourceTree(), "QLMaskPresetData/"));
    {
        QList<QByteArray> arguments{"import", QFile::encodeName(archive)};
        if (step.deleteFirst)
            arguments.append("--delete-first");
        testsupport::ProgramRun killed(kProgram, arguments, environment({{"QL_MASK_PRESET_STOP_AT", step.stopAt}}), root());
        ASSERT_TRUE(killed.waitForStop()) << killed.err().toStdString();
        killed.kill();
    }
    const Ran next = run({"verify", QFile::encodeName(archive)});
    EXPECT_TRUE(next.err.startsWith(step.importWhole ? kFinished : kUndone)) << next.err.toStdString();
    // The whole host app folder: also shows that no work folder or journal is left.
    EXPECT_EQ(snapshot(hostApp()), hostAfterKilledImport(step.importWhole, step.deleteFirst));
}

// By these rows a kill at import-copied or import-kept-aside has to be undone, while one at
// import-committed or import-switching has to be finished. The unfinished import must never be
// left as a mixture of old and new files.
INSTANTIATE_TEST_SUITE_P(Archive, KilledArchiveImportTest,
                         ::testing::Values(KillStep{{"UnpackedDeleting"}, "import-copied", true, false},
                                           KillStep{{"KeptAside"}, "import-kept-aside", true, false},
                                           KillStep{{"CommittedKeeping"}, "import-committed", false, true},
                                           KillStep{{"SwitchingDeleting"}, "import-switching", true, true}),
                         testsupport::RowName());

// At both steps the archive may exist only under its hidden partial name, so a killed export
// cannot be taken for a finished one.
TEST_F(ArchiveTest, KilledArchiveExportLeavesOnlyAHiddenPartialFileThatTheNextExportRemoves)
{
    for (const char* step : {"export-archiving", "export-archived"}) {
        SCOPED_TRACE(step);
        const QString dest = makeFolder(QStringLiteral("dest-%1").arg(QString::fromLatin1(step)));
        {
            testsupport::ProgramRun killed(kProgram, {"export", QFile::encodeName(dest), "--archive"},
                                           environment({{"QL_MASK_PRESET_STOP_AT", step}}), root());
            ASSERT_TRUE(killed.waitForStop()) << killed.err().toStdString();
            killed.kill();
        }
        const QStringList left = entriesOf(dest);
        ASSERT_EQ(left.size(), 1);
        EXPECT_TRUE(left.first().startsWith(QStringLiteral(".QLMaskPresetData-partial-")) &&
                    left.first().endsWith(QStringLiteral(".zip")))
            << left.first().toStdString();
        const Ran next = run({"export", QFile::encodeName(dest), "--archive"});
        EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
        // The plain name without a number shows that the partial file was not counted as an
        // earlier export.
        EXPECT_EQ(entriesOf(dest), QStringList{QStringLiteral("QLMaskPresetData.zip")});
    }
    EXPECT_EQ(snapshot(hostApp()), hostBefore);
}

TEST_F(ArchiveTest, CtrlCDuringAnArchiveExportRemovesThePartialFile)
{
    // Many entries, each a stop: Ctrl-C comes while some are still to be written.
    Tree many;
    for (int i = 0; i < 200; ++i)
        many.insert(QStringLiteral("many/%1.qlm").arg(i), "mask");
    lay(hostMattes(), many);
    const QString dest = makeFolder(QStringLiteral("dest"));
    testsupport::ProgramRun run(kProgram, {"export", QFile::encodeName(dest), "--archive"},
                                environment({{"QL_MASK_PRESET_STOP_AT", "export-archiving"}}), root());
    ASSERT_TRUE(run.waitForStop());
    // The signal is sent while the program rests at a stop. The loop below then lets it go on from
    // stop to stop until its error output shows that it has noticed the signal.
    run.sendSignal(SIGINT);
    // Once the program says it is cancelling, the cancel is set; every later entry sees it.
    bool stopped = true;
    while (stopped && !run.err().contains(QStringLiteral("キャンセルしています…"))) {
        run.resume();
        stopped = run.waitForStop();
    }
    // The loop can end on the message while the program still rests at a stop; without this
    // resume, finish() would wait for a program that cannot go on. If no further stop came, there
    // is nothing to resume.
    if (stopped)
        run.resume();
    // 130 is 128 plus 2, the number of SIGINT, as shells report a program ended by Ctrl-C.
    EXPECT_EQ(run.finish(), 130);
    EXPECT_EQ(run.err(), QStringLiteral("キャンセルしています…\n書き出しをキャンセルしました\n途中まで書き出したファイルは削除しました\n"));
    EXPECT_EQ(entriesOf(dest), QStringList());
}

TEST_F(ArchiveTest, FullDiskDuringAnArchiveExportLeavesNothing)
{
    const QString dest = pathOf(QStringLiteral("small"));
    // The destination is limited to 1 MB, about half of the 2 MiB laid out below. Where the mount
    // cannot be made, the test is skipped with the reason.
    const testsupport::ScratchMount disk(dest, "size=1m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    // Random bytes do not shrink, so the archive cannot fit.
    lay(hostPresets(), {{QStringLiteral("big.bin"), randomBytes(2 * 1024 * 1024)}});
    const Ran exported = run({"export", QFile::encodeName(dest), "--archive"});
    EXPECT_EQ(exported.exitCode, 1);
    // After the log line that says why.
    EXPECT_TRUE(exported.err.endsWith(QStringLiteral("\nファイルコピー失敗\n"))) << exported.err.toStdString();
    EXPECT_EQ(entriesOf(dest), QStringList());
}

TEST_F(ArchiveTest, FullDiskDuringAnArchiveImportLeavesEveryHostFileWhole)
{
    const testsupport::ScratchMount disk(pathOf(QStringLiteral("small")), "size=1m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    // The home is prepared a second time, now on the small mount, so the host folders used from
    // here on share its limit. hostBefore describes the first home, which is why this test takes a
    // snapshot of its own.
    prepareHome(QStringLiteral("small"));
    lay(hostMattes(), {{QStringLiteral("big.bin"), QByteArray(100 * 1024, 'o')}});
    const Tree before = snapshot(hostApp());
    Tree source = standardSourceTree();
    // One repeated byte deflates to very little, so the archive stays small and the 2 MiB are
    // needed only when it is unpacked. The same name already exists on the host with 100 KiB of
    // other bytes, so a partly written replacement would show.
    source.insert(QStringLiteral("Mattes/big.bin"), QByteArray(2 * 1024 * 1024, 'n'));
    const QString archive = writeArchive(QStringLiteral("in.zip"), zipEntriesOf(source));
    // Deleting first is the harder case: removing the old files to make room before the new ones
    // are complete would lose them when the disk fills. The second pass also relies on the first
    // having left the host unchanged.
    for (const bool deleteFirst : {false, true}) {
        SCOPED_TRACE(deleteFirst ? "deleting first" : "keeping");
        QList<QByteArray> arguments{"import", QFile::encodeName(archive)};
        if (deleteFirst)
            arguments.append("--delete-first");
        const Ran imported = run(arguments);
        EXPECT_EQ(imported.exitCode, 1);
        EXPECT_TRUE(imported.err.startsWith(kRefused)) << imported.err.toStdString();
        EXPECT_EQ(snapshot(hostApp()), before);
    }
}

}  // namespace
}  // namespace transfertest
