// "import SRC --dry-run" through the real executable: the tables it prints, and a disk left as it was.
#include "CommandLineRun.h"
#include "TransferScenarios.h"

#include <QFile>

#include <gtest/gtest.h>

namespace transfertest {
namespace {

// Runs the real executable with import and --dry-run, and compares its output, exit code and the
// disk with what is expected. SetUp lays out a host and a source tree, and each test adds the
// files that bring about the case it is after before it calls run(). The expected tables follow
// from those trees, so a change to the standard trees changes the names and counts here. Several
// tests also take a snapshot of the whole root around the run, which covers source and host alike.
class ImportPreviewTest : public TransferTest {
protected:
    // root() serves as the working folder of the run, which is why the tests can pass the relative
    // path backup.
    Finished run(const QStringList& arguments) { return runCommandLine(arguments, home(), root()); }

    void SetUp() override
    {
        prepareHome(QStringLiteral("home"));
        lay(pathOf(QStringLiteral("backup")), standardSourceTree());
    }
};

// One run of the table test: its name, the options added after --dry-run, and the complete
// expected output.
struct PreviewRow {
    const char* name;
    QStringList options;
    QString out;
};

// GoogleTest finds this by its name and argument type and uses it to show the row by name when it
// prints the parameter.
void PrintTo(const PreviewRow& row, std::ostream* stream)
{
    *stream << row.name;
}

class ImportPreviewTableTest : public ImportPreviewTest, public ::testing::WithParamInterface<PreviewRow> {};

TEST_P(ImportPreviewTableTest, ListsTheChangesAndChangesNothing)
{
    // Beside the standard trees: what the host holds already, in each kind, and what differs by
    // its size or by a link's target alone.
    const QString host = hostApp().mid(root().size() + 1);
    // Identical entries on both sides: two files, one of them empty, an empty folder and a link.
    // These are the four rows of kUnchanged.
    for (const QString& side : {QStringLiteral("backup"), host}) {
        writeFile(side + QStringLiteral("/Presets/same"), "same preset");
        writeFile(side + QStringLiteral("/Presets/empty"));
        makeFolder(side + QStringLiteral("/Mattes/Bare"));
        makeLink(side + QStringLiteral("/Mattes/link"), QStringLiteral("m1"));
    }
    // Five bytes against eleven, so the size alone shows that the file would be replaced.
    writeFile(host + QStringLiteral("/Presets/longer"), "short");
    writeFile(QStringLiteral("backup/Presets/longer"), "much longer");
    // Both sides have a link of this name and only the targets differ, which must count as a
    // replacement.
    makeLink(host + QStringLiteral("/Mattes/other-link"), QStringLiteral("m1"));
    makeLink(QStringLiteral("backup/Mattes/other-link"), QStringLiteral("fresh.qlm"));

    // Covers the whole root, so the run may not leave a file in the home folder or the source
    // either.
    const Tree before = snapshot(root());
    const Finished result =
        run(QStringList{QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("--dry-run")} +
            GetParam().options);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(result.err, QString());
    EXPECT_EQ(snapshot(root()), before);
}

// The host holds m1, keep.qlm, Portrait/p and warm; the source m1 and warm of the same sizes with
// other bytes, fresh.qlm, Deep/.inner and cool; both the rows above. Hidden top-level entries on
// either side take no part. Names are in byte order.
const QString kAddedAndReplaced = QStringLiteral(
    "取り込みの予定（何も変更していません）\n"
    "追加: 3 件\n  Mattes/Deep/.inner\n  Mattes/fresh.qlm\n  Presets/cool\n"
    "置き換え: 4 件\n  Mattes/m1\n  Mattes/other-link\n  Presets/longer\n  Presets/warm\n");
// Bare is listed itself, with a slash, because it is empty. A folder with content, such as Deep,
// appears only through the files in it.
const QString kUnchanged =
    QStringLiteral("変更なし: 4 件\n  Mattes/Bare/\n  Mattes/link\n  Presets/empty\n  Presets/same\n");

// The delete step adds a section for what only the host holds, Portrait/p and keep.qlm. Files that
// the source also has, such as m1, stay under the replacements and are not counted twice.
INSTANTIATE_TEST_SUITE_P(
    Preview, ImportPreviewTableTest,
    ::testing::Values(PreviewRow{"WithoutTheDeleteStep", {}, kAddedAndReplaced + kUnchanged},
                      PreviewRow{"WithTheDeleteStep",
                                 {QStringLiteral("--delete-first")},
                                 kAddedAndReplaced + QStringLiteral("削除: 2 件\n  Mattes/Portrait/p\n  Mattes/keep.qlm\n") +
                                     kUnchanged}),
    [](const ::testing::TestParamInfo<PreviewRow>& row) { return std::string(row.param.name); });

TEST_F(ImportPreviewTest, ConflictsShowBesideTheUnchanged)
{
    const QString host = hostApp().mid(root().size() + 1);
    writeFile(host + QStringLiteral("/Mattes/Clash"), "a file where the source has a folder");
    // Makes Clash a folder in the source while the host has a file of that name. Only Mattes/Clash
    // is reported; inner is not counted, so the additions stay at three.
    writeFile(QStringLiteral("backup/Mattes/Clash/inner"), "below the conflict");
    writeFile(host + QStringLiteral("/Presets/same"), "same preset");
    writeFile(QStringLiteral("backup/Presets/same"), "same preset");

    const Finished result = run({QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("--dry-run")});
    // The preview itself succeeds with code 0 even when it announces that the import would fail.
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("取り込みの予定（何も変更していません）\n"
                                         "追加: 3 件\n  Mattes/Deep/.inner\n  Mattes/fresh.qlm\n  Presets/cool\n"
                                         "置き換え: 2 件\n  Mattes/m1\n  Presets/warm\n"
                                         "変更なし: 1 件\n  Presets/same\n"
                                         "衝突（取り込みは失敗します）: 1 件\n  Mattes/Clash\n"));
}

TEST_F(ImportPreviewTest, ShowsTheFirstNamesUnlessAllAreAsked)
{
    // Two digits with a leading zero, new00 to new11, so that byte order and number order agree.
    for (int index = 0; index < 12; ++index)
        writeFile(QStringLiteral("backup/Presets/new%1").arg(index, 2, 10, QLatin1Char('0')));
    writeFile(QStringLiteral("backup/Mattes/Empty/.keep"));
    // An empty folder counts as an addition of its own, while Empty above counts only through its
    // file .keep.
    makeFolder(QStringLiteral("backup/Mattes/Bare"));

    const Finished first = run({QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("--dry-run")});
    EXPECT_EQ(first.exitCode, 0);
    QString expectedFirst = QStringLiteral(
        "取り込みの予定（何も変更していません）\n追加: 17 件\n"
        "  Mattes/Bare/\n  Mattes/Deep/.inner\n  Mattes/Empty/.keep\n  Mattes/fresh.qlm\n"
        "  Presets/cool\n");
    // Ten names are shown per section. Five come before the new files in byte order, which leaves
    // room for new00 to new04.
    for (int index = 0; index < 5; ++index)
        expectedFirst += QStringLiteral("  Presets/new%1\n").arg(index, 2, 10, QLatin1Char('0'));
    // Seventeen additions are the twelve new files and the five other names; less the ten shown,
    // seven remain. The unchanged section is printed even when its count is zero.
    expectedFirst += QStringLiteral(
        "  ほか 7 件（すべては --list で）\n置き換え: 2 件\n  Mattes/m1\n  Presets/warm\n変更なし: 0 件\n");
    EXPECT_EQ(first.out, expectedFirst);

    const Finished all = run(
        {QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("--dry-run"), QStringLiteral("--list")});
    EXPECT_EQ(all.exitCode, 0);
    // With --list the twelve new files are all named, and the line that counts the rest is gone.
    EXPECT_EQ(all.out.count(QStringLiteral("  Presets/new")), 12);
    EXPECT_FALSE(all.out.contains(QStringLiteral("ほか")));
}

TEST_F(ImportPreviewTest, ListsWhereAFolderMeetsANonFolderAsConflictsWithoutTheDeleteStep)
{
    // Source folders meet a host file deep down and at the top, and a host link to a folder; a
    // source file meets a host folder. Nothing below a conflicting source folder is added.
    ASSERT_TRUE(QFile::link(pathOf(QStringLiteral("elsewhere")), hostMattes() + QStringLiteral("/Linked")));
    writeFile(QStringLiteral("backup/Mattes/Linked/new"));
    // Portrait/p is a file on the host, so this makes the same path a folder in the source, a
    // conflict below the top level.
    writeFile(QStringLiteral("backup/Mattes/Portrait/p/q"));
    // The source's warm is a file and has to go before a folder of that name can be made. The
    // host's warm remains a file, so the name moves from the replacements to the conflicts.
    ASSERT_TRUE(QFile::remove(pathOf(QStringLiteral("backup/Presets/warm"))));
    writeFile(QStringLiteral("backup/Presets/warm/w"));
    // The reverse case: a file in the source where the host gets a folder, made just below with a
    // folder inside it.
    writeFile(QStringLiteral("backup/Presets/Portrait"));
    makeFolder(QStringLiteral("home/Library/Application Support/QuadraLoom/Bottles/quadraloom/drive_c/users/Public/"
                              "Application Data/Halvoran/App/Presets/Portrait/Inner"));
    const Tree before = snapshot(root());

    const Finished keeping = run({QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("--dry-run")});
    EXPECT_EQ(keeping.exitCode, 0) << keeping.err.toStdString();
    // The files new, q and w lie below conflicting folders and are not listed, so the additions
    // remain the three of the standard trees.
    EXPECT_EQ(keeping.out, QStringLiteral("取り込みの予定（何も変更していません）\n"
                                          "追加: 3 件\n  Mattes/Deep/.inner\n  Mattes/fresh.qlm\n  Presets/cool\n"
                                          "置き換え: 1 件\n  Mattes/m1\n"
                                          "変更なし: 0 件\n"
                                          "衝突（取り込みは失敗します）: 4 件\n"
                                          "  Mattes/Linked\n  Mattes/Portrait/p\n  Presets/Portrait\n  Presets/warm\n"));

    // With the delete step the host entries are gone first: nothing conflicts.
    const Finished deleting = run(
        {QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("--dry-run"), QStringLiteral("--delete-first")});
    EXPECT_EQ(deleting.exitCode, 0) << deleting.err.toStdString();
    EXPECT_FALSE(deleting.out.contains(QStringLiteral("衝突"))) << deleting.out.toStdString();
    // The trailing slash shows that the entry is warm as a folder, as the source has it, and not
    // the host's file.
    EXPECT_TRUE(deleting.out.contains(QStringLiteral("  Presets/warm/\n"))) << deleting.out.toStdString();
    // Compared after both runs, so neither the plain preview nor the one with the delete step may
    // have changed anything.
    EXPECT_EQ(snapshot(root()), before);
}

TEST_F(ImportPreviewTest, ASourceWithoutBothFoldersIsRefusedAsTheImportRefusesIt)
{
    // Points one level too deep, at Mattes itself, which does not hold the two folders an import
    // looks for.
    const Finished result =
        run({QStringLiteral("import"), QStringLiteral("backup/Mattes"), QStringLiteral("--dry-run")});
    EXPECT_EQ(result.exitCode, 1);
    // Nothing goes to standard output, not even the heading of the preview; the refusal is written
    // to standard error alone.
    EXPECT_EQ(result.out, QString());
    EXPECT_EQ(result.err, QStringLiteral("インポートする情報が含まれていません\n"
                                         "選択したフォルダ内に「Mattes」「Presets」のフォルダが含まれていません\n"));
}

}  // namespace
}  // namespace transfertest
