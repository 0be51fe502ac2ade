// The export and import scenarios shared by the window and command-line tests.
#include "TransferScenarios.h"

#include "support/ProgramRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace transfertest {

const QString kShellCharacters = QStringLiteral("b l'a\"n$HOME`id`\\*?\nk");

const Told kHostFoldersMissing{QStringLiteral("QuadraLoomのフォルダがありません"),
                               QStringLiteral("QuadraLoomが起動することを確認してから再度実行してください"), true};
const QString kQuestion = QStringLiteral("すでに入っているマスク・プリセットファイルを削除して取り込みみますか？");
const QString kDeleteAnswer = QStringLiteral("削除して取込み");
const QString kKeepAnswer = QStringLiteral("そのまま取り込み");

namespace {

const QString kAppFolder = QStringLiteral(
    "Library/Application Support/QuadraLoom/Bottles/quadraloom/drive_c/users/Public/Application Data/Halvoran/App");

Told exported(const QString& name)
{
    return {QStringLiteral("書き出しに成功しました"), QStringLiteral("「%1」のフォルダ名で書き出しました").arg(name), false};
}

const Told kImported{QStringLiteral("取り込みに成功しました"), QString(), false};
const Told kCopyFailed{QStringLiteral("ファイルコピー失敗"), QString(), true};
const Told kDeleteFailed{QStringLiteral("ファイル削除失敗"), QString(), true};
const Told kCannotCreate{QStringLiteral("出力フォルダが作成できません"),
                         QStringLiteral("書き込み権限のあるフォルダを選択してください"), true};
const Told kInsideHost{QStringLiteral("このフォルダは選択できません"),
                       QStringLiteral("QuadraLoomのMattes・Presetsフォルダの中や、それらを含むフォルダは選択できません"), true};
const Told kNothingToImport{QStringLiteral("インポートする情報が含まれていません"),
                            QStringLiteral("選択したフォルダ内に「Mattes」「Presets」のフォルダが含まれていません"), true};

Told kindConflicts(const QStringList& names)
{
    return {QStringLiteral("ファイルコピー失敗"),
            QStringLiteral("同じ名前のフォルダとファイルがあるため取り込めません：「%1」").arg(names.join(QStringLiteral("」「"))),
            true};
}

// A source and a host where folders meet non-folders: a host link to a folder outside, a host
// file deep down and at the top, each met by a source folder.
void layKindConflicts(TransferTest& test)
{
    test.writeFile(QStringLiteral("outside/folder/own"), "own");
    ASSERT_TRUE(QFile::link(test.pathOf(QStringLiteral("outside/folder")), test.hostMattes() + QStringLiteral("/Linked")));
    Tree source = standardSourceTree();
    source.insert(QStringLiteral("Mattes/Linked/new"), "new linked mask");
    source.insert(QStringLiteral("Mattes/Portrait/p/q"), "a folder named like a host file");
    source.remove(QStringLiteral("Presets/warm"));
    source.insert(QStringLiteral("Presets/warm/w"), "a folder named like a host file");
    test.lay(test.pathOf(QStringLiteral("backup")), source);
}

Tree outsideOfKindConflicts()
{
    return {{QStringLiteral("folder/"), {}}, {QStringLiteral("folder/own"), "own"}};
}

void expectExportOf(TransferTest& test, const QString& exportFolder)
{
    // Exactly the two host folders, each complete with its hidden entries.
    EXPECT_EQ(snapshot(test.pathOf(exportFolder)), test.hostBefore);
}

void expectHostUnchanged(TransferTest& test)
{
    EXPECT_EQ(snapshot(test.hostApp()), test.hostBefore);
}

std::vector<Scenario> makeScenarios()
{
    std::vector<Scenario> list;

    list.push_back({.name = "ExportCreatesTheBaseName",
                    .action = Action::Export,
                    .arrange = [](TransferTest& test) { test.makeFolder(QStringLiteral("dest")); },
                    .chosen = QStringLiteral("dest"),
                    .told = {exported(QStringLiteral("QLMaskPresetData"))},
                    .verify = [](TransferTest& test) {
                        expectExportOf(test, QStringLiteral("dest/QLMaskPresetData"));
                        EXPECT_EQ(QDir(test.pathOf(QStringLiteral("dest"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                                  QStringList{QStringLiteral("QLMaskPresetData")});
                    }});

    list.push_back({.name = "ExportIntoTheHighlightedFolder",
                    .action = Action::Export,
                    .arrange = [](TransferTest& test) { test.makeFolder(QStringLiteral("shown/picked")); },
                    .chosen = QStringLiteral("shown/picked"),
                    .highlight = true,
                    .told = {exported(QStringLiteral("QLMaskPresetData"))},
                    .verify = [](TransferTest& test) {
                        expectExportOf(test, QStringLiteral("shown/picked/QLMaskPresetData"));
                        EXPECT_FALSE(QFileInfo::exists(test.pathOf(QStringLiteral("shown/QLMaskPresetData"))));
                    }});

    list.push_back({.name = "ExportSkipsTakenNames",
                    .action = Action::Export,
                    .arrange = [](TransferTest& test) {
                        test.makeFolder(QStringLiteral("dest/QLMaskPresetData"));
                        test.makeFolder(QStringLiteral("dest/QLMaskPresetData-2"));
                    },
                    .chosen = QStringLiteral("dest"),
                    .told = {exported(QStringLiteral("QLMaskPresetData-3"))},
                    .verify = [](TransferTest& test) {
                        expectExportOf(test, QStringLiteral("dest/QLMaskPresetData-3"));
                        EXPECT_EQ(snapshot(test.pathOf(QStringLiteral("dest/QLMaskPresetData-2"))), Tree());
                    }});

    list.push_back({.name = "ExportTakesTheFirstFreeNumber",
                    .action = Action::Export,
                    .arrange = [](TransferTest& test) {
                        test.makeFolder(QStringLiteral("dest/QLMaskPresetData"));
                        test.makeFolder(QStringLiteral("dest/QLMaskPresetData-3"));
                    },
                    .chosen = QStringLiteral("dest"),
                    .told = {exported(QStringLiteral("QLMaskPresetData-2"))},
                    .verify = [](TransferTest& test) {
                        expectExportOf(test, QStringLiteral("dest/QLMaskPresetData-2"));
                        EXPECT_EQ(snapshot(test.pathOf(QStringLiteral("dest/QLMaskPresetData-3"))), Tree());
                    }});

    list.push_back({.name = "ExportNumbersTheNameInAFolderWithPercentSigns",
                    .action = Action::Export,
                    .arrange = [](TransferTest& test) { test.makeFolder(QStringLiteral("dest %1 %2/QLMaskPresetData")); },
                    .chosen = QStringLiteral("dest %1 %2"),
                    .told = {exported(QStringLiteral("QLMaskPresetData-2"))},
                    .verify = [](TransferTest& test) {
                        expectExportOf(test, QStringLiteral("dest %1 %2/QLMaskPresetData-2"));
                        // Nothing was made beside the chosen folder.
                        EXPECT_EQ(QDir(test.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                                  (QStringList{QStringLiteral("dest %1 %2"), QStringLiteral("home")}));
                    }});

    list.push_back({.name = "ExportCountsAPlainFileAsTaken",
                    .action = Action::Export,
                    .arrange = [](TransferTest& test) { test.writeFile(QStringLiteral("dest/QLMaskPresetData"), "plain"); },
                    .chosen = QStringLiteral("dest"),
                    .told = {exported(QStringLiteral("QLMaskPresetData-2"))},
                    .verify = [](TransferTest& test) {
                        expectExportOf(test, QStringLiteral("dest/QLMaskPresetData-2"));
                        EXPECT_EQ(testsupport::readWholeFile(test.pathOf(QStringLiteral("dest/QLMaskPresetData"))),
                                  QByteArray("plain"));
                    }});

    list.push_back({.name = "ExportCountsADanglingLinkAsTaken",
                    .action = Action::Export,
                    .arrange = [](TransferTest& test) {
                        test.makeFolder(QStringLiteral("dest"));
                        test.makeLink(QStringLiteral("dest/QLMaskPresetData"), test.pathOf(QStringLiteral("nowhere")));
                    },
                    .chosen = QStringLiteral("dest"),
                    .told = {exported(QStringLiteral("QLMaskPresetData-2"))},
                    .verify = [](TransferTest& test) {
                        expectExportOf(test, QStringLiteral("dest/QLMaskPresetData-2"));
                        EXPECT_TRUE(QFileInfo(test.pathOf(QStringLiteral("dest/QLMaskPresetData"))).isSymLink());
                        EXPECT_FALSE(QFileInfo::exists(test.pathOf(QStringLiteral("nowhere"))));
                    }});

    list.push_back({.name = "ExportCopiesTheContentOfLinkedHostFolders",
                    .action = Action::Export,
                    .arrange = [](TransferTest& test) {
                        // The host folders live elsewhere and the bottle holds links to them.
                        for (const QString& host : {test.hostMattes(), test.hostPresets()}) {
                            const QString real = test.pathOf(QStringLiteral("elsewhere/") + QFileInfo(host).fileName());
                            test.makeFolder(QStringLiteral("elsewhere"));
                            ASSERT_TRUE(QDir().rename(host, real));
                            ASSERT_TRUE(QFile::link(real, host));
                        }
                        test.makeFolder(QStringLiteral("dest"));
                    },
                    .chosen = QStringLiteral("dest"),
                    .told = {exported(QStringLiteral("QLMaskPresetData"))},
                    .verify = [](TransferTest& test) {
                        // Real folders with everything in them, not links back into the bottle.
                        EXPECT_EQ(snapshot(test.pathOf(QStringLiteral("dest/QLMaskPresetData"))), standardHostTree());
                    }});

    list.push_back({.name = "ExportIntoAnUnwritableFolder",
                    .action = Action::Export,
                    .arrange = [](TransferTest& test) {
                        test.makeUnwritable(test.makeFolder(QStringLiteral("locked")));
                    },
                    .chosen = QStringLiteral("locked"),
                    .told = {kCannotCreate},
                    .verify = [](TransferTest& test) {
                        EXPECT_EQ(snapshot(test.pathOf(QStringLiteral("locked"))), Tree());
                        expectHostUnchanged(test);
                    }});

    list.push_back({.name = "ExportAfterTheMattesFolderVanished",
                    .action = Action::Export,
                    .arrange = [](TransferTest& test) { test.makeFolder(QStringLiteral("dest")); },
                    .afterStartup = [](TransferTest& test) { ASSERT_TRUE(QDir(test.hostMattes()).removeRecursively()); },
                    .chosen = QStringLiteral("dest"),
                    .told = {kCopyFailed},
                    .verify = [](TransferTest& test) {
                        // The failed export leaves nothing behind, not even its hidden partial folder.
                        EXPECT_EQ(snapshot(test.pathOf(QStringLiteral("dest"))), Tree());
                    }});

    list.push_back({.name = "ExportWithShellCharactersEverywhere",
                    .action = Action::Export,
                    .homeName = QStringLiteral("home ") + kShellCharacters,
                    .arrange = [](TransferTest& test) {
                        test.lay(test.hostMattes(), {{kShellCharacters, "odd mask"}});
                        test.makeFolder(QStringLiteral("dest ") + kShellCharacters);
                    },
                    .chosen = QStringLiteral("dest ") + kShellCharacters,
                    .told = {exported(QStringLiteral("QLMaskPresetData"))},
                    .verify = [](TransferTest& test) {
                        expectExportOf(test, QStringLiteral("dest ") + kShellCharacters + QStringLiteral("/QLMaskPresetData"));
                    }});

    list.push_back({.name = "ImportKeepingTheHostEntries",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) { test.lay(test.pathOf(QStringLiteral("backup")), standardSourceTree()); },
                    .chosen = QStringLiteral("backup"),
                    .asksQuestion = true,
                    .told = {kImported},
                    .verify = [](TransferTest& test) { EXPECT_EQ(snapshot(test.hostApp()), hostAfterImportKeeping()); }});

    list.push_back({.name = "ImportDeletingFirstFromTheHighlightedFolder",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) { test.lay(test.pathOf(QStringLiteral("shown/backup")), standardSourceTree()); },
                    .chosen = QStringLiteral("shown/backup"),
                    .highlight = true,
                    .asksQuestion = true,
                    .deleteFirst = true,
                    .told = {kImported},
                    // Also shows that nothing kept aside is left beside the host folders.
                    .verify = [](TransferTest& test) { EXPECT_EQ(snapshot(test.hostApp()), hostAfterImportDeleting()); }});

    // A name whose bytes are not UTF-8 is still an entry like any other: it is kept aside and
    // then deleted, not left behind with a failed delete.
    list.push_back({.name = "ImportDeletingFirstTakesNamesThatAreNotUtf8",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) {
                        const QByteArray name = QFile::encodeName(test.hostMattes()) + "/bad\xff\xfe.qlm";
                        const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                        ASSERT_GE(descriptor, 0);
                        ::close(descriptor);
                        test.lay(test.pathOf(QStringLiteral("backup")), standardSourceTree());
                    },
                    .chosen = QStringLiteral("backup"),
                    .asksQuestion = true,
                    .deleteFirst = true,
                    .told = {kImported},
                    .verify = [](TransferTest& test) {
                        EXPECT_EQ(snapshot(test.hostApp()), hostAfterImportDeleting());
                        const QByteArray name = QFile::encodeName(test.hostMattes()) + "/bad\xff\xfe.qlm";
                        EXPECT_NE(::access(name.constData(), F_OK), 0);
                    }});

    list.push_back({.name = "ImportDeletingFirstIntoEmptyHostFolders",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) {
                        ASSERT_TRUE(QDir(test.hostApp()).removeRecursively());
                        test.lay(test.hostApp(), {{QStringLiteral("Mattes/"), {}}, {QStringLiteral("Presets/"), {}}});
                        test.lay(test.pathOf(QStringLiteral("backup")), standardSourceTree());
                    },
                    .chosen = QStringLiteral("backup"),
                    .asksQuestion = true,
                    .deleteFirst = true,
                    .told = {kImported},
                    .verify = [](TransferTest& test) {
                        Tree expected = standardSourceTree();
                        expected.remove(QStringLiteral("Mattes/.source-hidden"));
                        EXPECT_EQ(snapshot(test.hostApp()), expected);
                    }});

    list.push_back({.name = "ImportFromAFolderWithoutPresets",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) {
                        test.lay(test.pathOf(QStringLiteral("backup")), standardSourceTree());
                        ASSERT_TRUE(QDir(test.pathOf(QStringLiteral("backup/Presets"))).removeRecursively());
                    },
                    .chosen = QStringLiteral("backup"),
                    .told = {kNothingToImport},
                    .verify = expectHostUnchanged});

    list.push_back({.name = "ImportFromAFolderWhereMattesIsAFile",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) {
                        test.writeFile(QStringLiteral("backup/Mattes"), "not a folder");
                        test.makeFolder(QStringLiteral("backup/Presets"));
                    },
                    .chosen = QStringLiteral("backup"),
                    .told = {kNothingToImport},
                    .verify = expectHostUnchanged});

    // A folder with nothing visible in it imports as empty: an export of a home whose Presets is
    // empty comes back in, and with delete-first the host folder ends with its hidden entries only.
    list.push_back({.name = "ImportDeletingFirstFromAnEmptyMattes",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) {
                        test.lay(test.pathOf(QStringLiteral("backup")), {{QStringLiteral("Mattes/.only-hidden"), "h"},
                                                                        {QStringLiteral("Presets/cool"), "cool preset"}});
                    },
                    .chosen = QStringLiteral("backup"),
                    .asksQuestion = true,
                    .deleteFirst = true,
                    .told = {kImported},
                    .verify = [](TransferTest& test) {
                        EXPECT_EQ(snapshot(test.hostApp()), (Tree{{QStringLiteral("Mattes/"), {}},
                                                                  {QStringLiteral("Mattes/.host-hidden"), "host hidden mask"},
                                                                  {QStringLiteral("Presets/"), {}},
                                                                  {QStringLiteral("Presets/.host-hidden"), "host hidden preset"},
                                                                  {QStringLiteral("Presets/cool"), "cool preset"}}));
                    }});

    list.push_back({.name = "ImportDeletingFirstFromAnEmptyPresets",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) {
                        test.lay(test.pathOf(QStringLiteral("backup")), {{QStringLiteral("Mattes/fresh"), "fresh mask"},
                                                                        {QStringLiteral("Mattes/m1"), "new mask"},
                                                                        {QStringLiteral("Presets/"), {}}});
                    },
                    .chosen = QStringLiteral("backup"),
                    .asksQuestion = true,
                    .deleteFirst = true,
                    .told = {kImported},
                    .verify = [](TransferTest& test) {
                        EXPECT_EQ(snapshot(test.hostApp()), (Tree{{QStringLiteral("Mattes/"), {}},
                                                                  {QStringLiteral("Mattes/.host-hidden"), "host hidden mask"},
                                                                  {QStringLiteral("Mattes/fresh"), "fresh mask"},
                                                                  {QStringLiteral("Mattes/m1"), "new mask"},
                                                                  {QStringLiteral("Presets/"), {}},
                                                                  {QStringLiteral("Presets/.host-hidden"), "host hidden preset"}}));
                    }});

    list.push_back({.name = "ImportKeepingFromAnEmptyPresets",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) {
                        test.lay(test.pathOf(QStringLiteral("backup")), {{QStringLiteral("Mattes/fresh"), "fresh mask"},
                                                                        {QStringLiteral("Presets/"), {}}});
                    },
                    .chosen = QStringLiteral("backup"),
                    .asksQuestion = true,
                    .told = {kImported},
                    .verify = [](TransferTest& test) {
                        Tree expected = test.hostBefore;
                        expected.insert(QStringLiteral("Mattes/fresh"), "fresh mask");
                        EXPECT_EQ(snapshot(test.hostApp()), expected);
                    }});

    list.push_back({.name = "ImportAfterTheMattesFolderVanished",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) {
                        // A single folder is the case where cp would otherwise create the missing destination.
                        test.lay(test.pathOf(QStringLiteral("backup")), {{QStringLiteral("Mattes/Only/one"), "1"},
                                                                        {QStringLiteral("Presets/cool"), "cool preset"}});
                    },
                    .afterStartup = [](TransferTest& test) {
                        ASSERT_TRUE(QDir(test.hostMattes()).removeRecursively());
                        test.hostBefore = snapshot(test.hostApp());
                    },
                    .chosen = QStringLiteral("backup"),
                    .asksQuestion = true,
                    .deleteFirst = true,
                    .told = {kCopyFailed},
                    .verify = [](TransferTest& test) {
                        EXPECT_FALSE(QFileInfo::exists(test.hostMattes()));
                        expectHostUnchanged(test);
                    }});

    list.push_back({.name = "ImportWhenTheDeleteFailsUndoesItAndCopiesAllTheSame",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) {
                        test.lay(test.pathOf(QStringLiteral("backup")), standardSourceTree());
                        test.makeUnwritable(test.hostMattes() + QStringLiteral("/Portrait"));
                    },
                    .chosen = QStringLiteral("backup"),
                    .asksQuestion = true,
                    .deleteFirst = true,
                    .told = {kDeleteFailed, kImported},
                    .verify = [](TransferTest& test) { EXPECT_EQ(snapshot(test.hostApp()), hostAfterImportKeeping()); }});

    // A link that an earlier import brought in is replaced by the new file, never written through:
    // the file it leads to, outside the data folder, stays as it was.
    list.push_back({.name = "ImportKeepingReplacesPlantedLinksInsteadOfWritingThroughThem",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) {
                        test.writeFile(QStringLiteral("outside/precious"), "precious");
                        ASSERT_TRUE(QFile::link(test.pathOf(QStringLiteral("outside/precious")),
                                                test.hostMattes() + QStringLiteral("/shared.q")));
                        Tree source = standardSourceTree();
                        source.insert(QStringLiteral("Mattes/shared.q"), "new shared mask");
                        test.lay(test.pathOf(QStringLiteral("backup")), source);
                    },
                    .chosen = QStringLiteral("backup"),
                    .asksQuestion = true,
                    .told = {kImported},
                    .verify = [](TransferTest& test) {
                        EXPECT_EQ(snapshot(test.pathOf(QStringLiteral("outside"))),
                                  (Tree{{QStringLiteral("precious"), "precious"}}));
                        Tree expected = hostAfterImportKeeping();
                        expected.insert(QStringLiteral("Mattes/shared.q"), "new shared mask");
                        EXPECT_EQ(snapshot(test.hostApp()), expected);
                        EXPECT_FALSE(QFileInfo(test.hostMattes() + QStringLiteral("/shared.q")).isSymLink());
                    }});

    // Without the delete step a folder and a non-folder of one name (a file, or a link even to a
    // folder, which would be written through) cannot merge: the import fails before the host
    // folders change, and names them.
    list.push_back({.name = "ImportKeepingFailsWhereASourceFileMeetsAHostFolder",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) {
                        Tree source = standardSourceTree();
                        source.insert(QStringLiteral("Mattes/Portrait"), "a file named like the host folder");
                        test.lay(test.pathOf(QStringLiteral("backup")), source);
                    },
                    .chosen = QStringLiteral("backup"),
                    .asksQuestion = true,
                    .told = {kindConflicts({QStringLiteral("Mattes/Portrait")})},
                    .verify = expectHostUnchanged});

    list.push_back({.name = "ImportKeepingFailsWhereSourceFoldersMeetHostNonFolders",
                    .action = Action::Import,
                    .arrange = layKindConflicts,
                    .chosen = QStringLiteral("backup"),
                    .asksQuestion = true,
                    .told = {kindConflicts({QStringLiteral("Mattes/Linked"), QStringLiteral("Mattes/Portrait/p"),
                                            QStringLiteral("Presets/warm")})},
                    .verify = [](TransferTest& test) {
                        expectHostUnchanged(test);
                        EXPECT_EQ(snapshot(test.pathOf(QStringLiteral("outside"))), outsideOfKindConflicts());
                    }});

    list.push_back({.name = "ImportDeletingFirstHasNoKindConflicts",
                    .action = Action::Import,
                    .arrange = layKindConflicts,
                    .chosen = QStringLiteral("backup"),
                    .asksQuestion = true,
                    .deleteFirst = true,
                    .told = {kImported},
                    .verify = [](TransferTest& test) {
                        Tree expected = hostAfterImportDeleting();
                        expected.insert(QStringLiteral("Mattes/Linked/"), {});
                        expected.insert(QStringLiteral("Mattes/Linked/new"), "new linked mask");
                        expected.insert(QStringLiteral("Mattes/Portrait/"), {});
                        expected.insert(QStringLiteral("Mattes/Portrait/p/"), {});
                        expected.insert(QStringLiteral("Mattes/Portrait/p/q"), "a folder named like a host file");
                        expected.remove(QStringLiteral("Presets/warm"));
                        expected.insert(QStringLiteral("Presets/warm/"), {});
                        expected.insert(QStringLiteral("Presets/warm/w"), "a folder named like a host file");
                        EXPECT_EQ(snapshot(test.hostApp()), expected);
                        EXPECT_EQ(snapshot(test.pathOf(QStringLiteral("outside"))), outsideOfKindConflicts());
                    }});

    // With the delete step a host file or link that a source file of its name replaces stays in
    // place until the switch, which replaces it in one rename: a link is replaced, never written
    // through. A host folder that a source file meets still goes first.
    list.push_back({.name = "ImportDeletingFirstReplacesPlantedLinksAndFoldersMetByFiles",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) {
                        test.writeFile(QStringLiteral("outside/precious"), "precious");
                        ASSERT_TRUE(QFile::link(test.pathOf(QStringLiteral("outside/precious")),
                                                test.hostMattes() + QStringLiteral("/shared.q")));
                        Tree source = standardSourceTree();
                        source.insert(QStringLiteral("Mattes/shared.q"), "new shared mask");
                        source.insert(QStringLiteral("Mattes/Portrait"), "a file named like the host folder");
                        test.lay(test.pathOf(QStringLiteral("backup")), source);
                    },
                    .chosen = QStringLiteral("backup"),
                    .asksQuestion = true,
                    .deleteFirst = true,
                    .told = {kImported},
                    .verify = [](TransferTest& test) {
                        EXPECT_EQ(snapshot(test.pathOf(QStringLiteral("outside"))),
                                  (Tree{{QStringLiteral("precious"), "precious"}}));
                        Tree expected = hostAfterImportDeleting();
                        expected.insert(QStringLiteral("Mattes/shared.q"), "new shared mask");
                        expected.insert(QStringLiteral("Mattes/Portrait"), "a file named like the host folder");
                        EXPECT_EQ(snapshot(test.hostApp()), expected);
                        EXPECT_FALSE(QFileInfo(test.hostMattes() + QStringLiteral("/shared.q")).isSymLink());
                    }});

    // A delete step that fails is undone and the import goes on as a merge, which meets the
    // conflicts all the same.
    list.push_back({.name = "ImportWhoseDeleteFailsMeetsTheKindConflicts",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) {
                        Tree source = standardSourceTree();
                        source.remove(QStringLiteral("Presets/warm"));
                        source.insert(QStringLiteral("Presets/warm/w"), "a folder named like a host file");
                        test.lay(test.pathOf(QStringLiteral("backup")), source);
                        test.makeUnwritable(test.hostMattes() + QStringLiteral("/Portrait"));
                    },
                    .chosen = QStringLiteral("backup"),
                    .asksQuestion = true,
                    .deleteFirst = true,
                    .told = {kDeleteFailed, kindConflicts({QStringLiteral("Presets/warm")})},
                    .verify = expectHostUnchanged});

    // The live data is never the place of an export or the source of an import.
    list.push_back({.name = "ExportIntoAHostFolderIsRefused",
                    .action = Action::Export,
                    .arrange = [](TransferTest&) {},
                    .chosen = QStringLiteral("home/") + kAppFolder + QStringLiteral("/Mattes/Portrait"),
                    .told = {kInsideHost},
                    .verify = expectHostUnchanged});

    list.push_back({.name = "ImportFromInsideAHostFolderIsRefused",
                    .action = Action::Import,
                    .arrange = [](TransferTest& test) { test.lay(test.hostPresets() + QStringLiteral("/backup"), standardSourceTree()); },
                    .chosen = QStringLiteral("home/") + kAppFolder + QStringLiteral("/Presets/backup"),
                    .told = {kInsideHost},
                    .verify = expectHostUnchanged});

    list.push_back({.name = "ImportOfTheHostFoldersThemselvesIsRefused",
                    .action = Action::Import,
                    .arrange = [](TransferTest&) {},
                    .chosen = QStringLiteral("home/") + kAppFolder,
                    .told = {kInsideHost},
                    .verify = expectHostUnchanged});

    list.push_back({.name = "ImportWithShellCharactersEverywhere",
                    .action = Action::Import,
                    .homeName = QStringLiteral("home ") + kShellCharacters,
                    .arrange = [](TransferTest& test) {
                        test.lay(test.hostMattes(), {{kShellCharacters, "odd host mask"}});
                        const QString parent = QStringLiteral("src ") + kShellCharacters;
                        // Were the "*" of the source path expanded, the decoy beside it would be copied too.
                        test.lay(test.pathOf(parent + QStringLiteral("/pick*")),
                                 {{QStringLiteral("Mattes/") + kShellCharacters + u'2', "odd source mask"},
                                  {QStringLiteral("Presets/$HOME"), "dollar preset"}});
                        test.lay(test.pathOf(parent + QStringLiteral("/pickX")),
                                 {{QStringLiteral("Mattes/decoy"), "decoy"}, {QStringLiteral("Presets/decoy"), "decoy"}});
                    },
                    .chosen = QStringLiteral("src ") + kShellCharacters + QStringLiteral("/pick*"),
                    .asksQuestion = true,
                    .deleteFirst = true,
                    .told = {kImported},
                    .verify = [](TransferTest& test) {
                        EXPECT_EQ(snapshot(test.hostApp()),
                                  (Tree{{QStringLiteral("Mattes/"), {}},
                                        {QStringLiteral("Mattes/.host-hidden"), "host hidden mask"},
                                        {QStringLiteral("Mattes/") + kShellCharacters + u'2', "odd source mask"},
                                        {QStringLiteral("Presets/"), {}},
                                        {QStringLiteral("Presets/.host-hidden"), "host hidden preset"},
                                        {QStringLiteral("Presets/$HOME"), "dollar preset"}}));
                    }});
    return list;
}

}  // namespace

void TransferTest::prepareHome(const QString& homeName)
{
    home_ = makeFolder(homeName);
    homeVariable_.emplace("HOME", QFile::encodeName(home_));
    lay(hostApp(), standardHostTree());
}

bool TransferTest::arrangeScenario(const Scenario& scenario)
{
    prepareHome(scenario.homeName);
    scenario.arrange(*this);
    hostBefore = snapshot(hostApp());
    return skipReason.isEmpty();
}

QString TransferTest::hostApp() const
{
    return home_ + u'/' + kAppFolder;
}

QString TransferTest::hostMattes() const
{
    return hostApp() + QStringLiteral("/Mattes");
}

QString TransferTest::hostPresets() const
{
    return hostApp() + QStringLiteral("/Presets");
}

void TransferTest::lay(const QString& base, const Tree& tree)
{
    ASSERT_TRUE(QDir().mkpath(base)) << base.toStdString();
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        const QString path = base + u'/' + it.key();
        if (it.key().endsWith(u'/')) {
            ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
            continue;
        }
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(it.value()), it.value().size());
    }
}

bool TransferTest::makeUnwritable(const QString& path)
{
    auto unwritable = std::make_unique<testsupport::ScopedUnwritable>(path);
    if (!unwritable->ok()) {
        skipReason = QStringLiteral("cannot make %1 unwritable here: %2").arg(path, unwritable->reason());
        return false;
    }
    unwritable_.push_back(std::move(unwritable));
    return true;
}

Tree snapshot(const QString& folder)
{
    Tree tree;
    const QString prefix = folder + u'/';
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(prefix.size());
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink()) {
            tree.insert(relative + u'/', {});
        } else {
            QFile file(path);
            tree.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
        }
    }
    return tree;
}

Tree standardHostTree()
{
    return {{QStringLiteral("Mattes/"), {}},
            {QStringLiteral("Mattes/m1"), "old mask"},
            {QStringLiteral("Mattes/keep.qlm"), "kept mask"},
            {QStringLiteral("Mattes/.host-hidden"), "host hidden mask"},
            {QStringLiteral("Mattes/Portrait/"), {}},
            {QStringLiteral("Mattes/Portrait/p"), "portrait mask"},
            {QStringLiteral("Presets/"), {}},
            {QStringLiteral("Presets/warm"), "old preset"},
            {QStringLiteral("Presets/.host-hidden"), "host hidden preset"}};
}

Tree standardSourceTree()
{
    return {{QStringLiteral("Mattes/"), {}},
            {QStringLiteral("Mattes/m1"), "new mask"},
            {QStringLiteral("Mattes/fresh.qlm"), "fresh mask"},
            {QStringLiteral("Mattes/.source-hidden"), "source hidden mask"},
            {QStringLiteral("Mattes/Deep/"), {}},
            {QStringLiteral("Mattes/Deep/.inner"), "hidden inside a folder"},
            {QStringLiteral("Presets/"), {}},
            {QStringLiteral("Presets/warm"), "new preset"},
            {QStringLiteral("Presets/cool"), "cool preset"}};
}

Tree hostAfterImportKeeping()
{
    Tree expected = standardHostTree();
    Tree source = standardSourceTree();
    source.remove(QStringLiteral("Mattes/.source-hidden"));
    expected.insert(source);
    return expected;
}

Tree hostAfterImportDeleting()
{
    Tree expected = standardSourceTree();
    expected.remove(QStringLiteral("Mattes/.source-hidden"));
    expected.insert(QStringLiteral("Mattes/.host-hidden"), "host hidden mask");
    expected.insert(QStringLiteral("Presets/.host-hidden"), "host hidden preset");
    return expected;
}

Tree TransferTest::hostAfterKilledImport(bool importWhole, bool deleteFirst) const
{
    if (!importWhole)
        return hostBefore;
    if (deleteFirst)
        return hostAfterImportDeleting();
    Tree expected = hostBefore;
    expected.insert(hostAfterImportKeeping());
    return expected;
}

const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> list = makeScenarios();
    return list;
}

QByteArray sanitizerOptionsForATracedProgram()
{
    const QByteArray asanOptions = qgetenv("ASAN_OPTIONS");
    return "ASAN_OPTIONS=" + asanOptions + (asanOptions.isEmpty() ? "" : ":") + "detect_leaks=0";
}

QString usableStrace(std::string& whyNot)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) {
        whyNot = "needs strace";
        return QString();
    }
    const std::optional<testsupport::EndedRun> probe = testsupport::runToEnd(
        strace, {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("/bin/true")});
    if (!probe || probe->exitCode != 0) {
        whyNot = "strace cannot trace here: " + (probe ? probe->err.toStdString() : std::string());
        return QString();
    }
    return strace;
}

}  // namespace transfertest

void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* stream)
{
    *stream << '"' << bytes.toStdString() << '"';
}

void PrintTo(const transfertest::Tree& tree, std::ostream* stream)
{
    *stream << "{\n";
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        *stream << "  " << it.key().toStdString() << " = " << it.value().toStdString() << "\n";
    *stream << "}";
}
