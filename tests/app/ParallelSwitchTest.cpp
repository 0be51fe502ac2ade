// The import's work on several threads: the switch of a folder large enough to share out among
// them when one move fails, and the removal of a tree by several threads against removeTree's.
#include "TransferScenarios.h"

#include "transfer/ImportStaging.h"
#include "transfer/TreeRemoval.h"
#include "transfer/WorkPool.h"

#include "platform/system/FileSystem.h"
#include "platform/system/Log.h"
#include "transfer/HeldFolder.h"

#include "support/ProgramRun.h"
#include "support/Unwritable.h"

#include <QFile>

#include <cerrno>
#include <functional>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

namespace transfertest {
namespace {

const QByteArray kProgram = QByteArrayLiteral(QL_MASK_PRESET_EXECUTABLE);

// Enough files in one folder for the switch and the removal to share them out among threads.
constexpr int kBulkFiles = 3 * int(Transfer::WorkPool::kInlineBelow);

QString bulkName(int number)
{
    return QStringLiteral("n%1.qlm").arg(number, 3, 10, QLatin1Char('0'));
}

// kBulkFiles files directly in folder (relative to the tree's base; empty for the base itself),
// each holding content.
Tree bulkFiles(const QString& folder, const QByteArray& content)
{
    Tree tree;
    for (int number = 0; number < kBulkFiles; ++number)
        tree.insert(folder.isEmpty() ? bulkName(number) : folder + u'/' + bulkName(number), content);
    return tree;
}

// folders sub-folders named "sub0", "sub1" and so on, each holding files files "f0", "f1"...
// with content.
Tree subFolderFiles(int folders, int files, const QByteArray& content)
{
    Tree tree;
    for (int folder = 0; folder < folders; ++folder)
        for (int file = 0; file < files; ++file)
            tree.insert(QStringLiteral("sub%1/f%2").arg(folder).arg(file), content);
    return tree;
}

// The part of tree below folder, the keys relative to it.
Tree below(const Tree& tree, const QString& folder)
{
    Tree part;
    for (auto item = tree.cbegin(); item != tree.cend(); ++item) {
        if (item.key().startsWith(folder + u'/') && item.key().size() > folder.size() + 1)
            part.insert(item.key().mid(folder.size() + 1), item.value());
    }
    return part;
}

class ParallelSwitchTest : public TransferTest {
protected:
    // A home of its own with kBulkFiles more files in the host Mattes, and a source with
    // standardSourceTree() and new versions of them; the arguments of its import.
    QList<QByteArray> arrangeLargeImport(const QString& label, bool deleteFirst)
    {
        prepareHome(QStringLiteral("home-") + label);
        lay(hostApp(), bulkFiles(QStringLiteral("Mattes"), "host"));
        lay(pathOf(label), standardSourceTree());
        lay(pathOf(label), bulkFiles(QStringLiteral("Mattes"), "new"));
        QList<QByteArray> arguments{"import", QFile::encodeName(pathOf(label))};
        if (deleteFirst)
            arguments.append("--delete-first");
        return arguments;
    }

    static Tree importedWhole(bool deleteFirst)
    {
        Tree expected = deleteFirst ? hostAfterImportDeleting() : hostAfterImportKeeping();
        expected.insert(bulkFiles(QStringLiteral("Mattes"), "new"));
        return expected;
    }

    // The next start finishes the import: the host folders end as the whole import.
    void expectTheNextStartFinishes(const QString& label, bool deleteFirst)
    {
        testsupport::ProgramRun next(kProgram, {"export", QFile::encodeName(makeFolder(label + QStringLiteral("-dest")))},
                                     environment(), root());
        EXPECT_EQ(next.finish(), 0);
        EXPECT_EQ(next.err(), QStringLiteral("前回中断された取り込みを完了しました\n"));
        EXPECT_EQ(snapshot(hostApp()), importedWhole(deleteFirst));
    }

    QMap<QByteArray, QByteArray> environment(const QMap<QByteArray, QByteArray>& more = {}) const
    {
        QMap<QByteArray, QByteArray> variables{{"HOME", QFile::encodeName(home())}, {"QL_MASK_PRESET_STOP_AT", QByteArray()}};
        variables.insert(more);
        return variables;
    }
};

// The faults of these tests are immutable files (chattr +i), which only root can set, and which
// stop a rename over the file as well as its removal; permission bits would stop neither.
constexpr const char* kNeedsRoot = "needs root, to make a file immutable";

TEST_F(ParallelSwitchTest, FileThatCannotBeReplacedFailsTheImportAndTheNextStartFinishesIt)
{
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << kNeedsRoot;
    for (const bool deleteFirst : {false, true}) {
        const QString label = deleteFirst ? QStringLiteral("deleting") : QStringLiteral("keeping");
        SCOPED_TRACE(label.toStdString());
        const QList<QByteArray> arguments = arrangeLargeImport(label, deleteFirst);
        const QString stuck = bulkName(kBulkFiles / 2);
        auto unwritable = std::make_unique<testsupport::ScopedUnwritable>(hostMattes() + u'/' + stuck);
        if (!unwritable->ok())
            GTEST_SKIP() << unwritable->reason().toStdString();

        testsupport::ProgramRun run(kProgram, arguments, environment(), root());
        EXPECT_EQ(run.finish(), 1);
        EXPECT_EQ(run.out(), QString());
        EXPECT_TRUE(run.err().contains(QStringLiteral("ファイルコピー失敗\n取り込めなかったファイルが「"))) << run.err().toStdString();
        EXPECT_EQ(run.err().count(QStringLiteral("import: could not move ")), 1) << run.err().toStdString();
        EXPECT_TRUE(run.err().contains(u'/' + stuck + QStringLiteral(" into "))) << run.err().toStdString();
        // The other threads went on past the failure: every other file is in.
        Tree halfSwitched = below(importedWhole(deleteFirst), QStringLiteral("Mattes"));
        halfSwitched.insert(stuck, "host");
        EXPECT_EQ(snapshot(hostMattes()), halfSwitched);

        unwritable.reset();
        expectTheNextStartFinishes(label, deleteFirst);
    }
}

TEST_F(ParallelSwitchTest, KilledWhileTheThreadsMoveTheNextStartFinishesIt)
{
    for (const bool deleteFirst : {false, true}) {
        const QString label = deleteFirst ? QStringLiteral("deleting") : QStringLiteral("keeping");
        SCOPED_TRACE(label.toStdString());
        const QList<QByteArray> arguments = arrangeLargeImport(label, deleteFirst);
        {
            testsupport::ProgramRun killed(kProgram, arguments, environment({{"QL_MASK_PRESET_STOP_AT", "import-switching"}}), root());
            ASSERT_TRUE(killed.waitForStop()) << killed.err().toStdString();
            killed.kill();
        }
        expectTheNextStartFinishes(label, deleteFirst);
    }
}

TEST_F(ParallelSwitchTest, TheFailureReportedIsTheFirstInTheListingOfTheFolder)
{
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << kNeedsRoot;
    // Two moves fail: the one file in the sub-folder Shared, and the file listed last. The folders
    // are merged after the files, so where Shared comes first in the listing it fails last.
    for (const auto hostFiles : {Transfer::ImportStaging::HostFiles::ReplacedInOneStep,
                                 Transfer::ImportStaging::HostFiles::RemovedFirst}) {
        const bool removedFirst = hostFiles == Transfer::ImportStaging::HostFiles::RemovedFirst;
        SCOPED_TRACE(removedFirst ? "removed first" : "replaced in one step");
        const QString host = makeFolder(removedFirst ? QStringLiteral("removed/Mattes") : QStringLiteral("replaced/Mattes"));
        lay(host, bulkFiles(QString(), "host"));
        lay(host, {{QStringLiteral("Shared/x"), "host"}});
        std::optional<Transfer::ImportStaging> staging = Transfer::ImportStaging::create(host);
        ASSERT_TRUE(staging);
        const QString staged = staging->workFolder() + QStringLiteral("/Mattes");
        lay(staged, bulkFiles(QString(), "new"));
        lay(staged, {{QStringLiteral("Shared/x"), "new"}});
        const platform::Result<platform::HeldFolder> stagedFolder = platform::HeldFolder::open(staged);
        ASSERT_TRUE(stagedFolder);
        const platform::Result<std::vector<platform::HeldEntry>> listing = stagedFolder->entries();
        ASSERT_TRUE(listing);
        qsizetype sharedAt = -1;
        qsizetype lastFileAt = -1;
        for (qsizetype index = 0; index < qsizetype(listing->size()); ++index)
            ((*listing)[size_t(index)].isFolder ? sharedAt : lastFileAt) = index;
        const QString lastFile = QString::fromUtf8((*listing)[size_t(lastFileAt)].name);
        testsupport::ScopedUnwritable sharedStuck(host + QStringLiteral("/Shared/x"));
        testsupport::ScopedUnwritable fileStuck(host + u'/' + lastFile);
        if (!sharedStuck.ok() || !fileStuck.ok())
            GTEST_SKIP() << sharedStuck.reason().toStdString() << fileStuck.reason().toStdString();

        const platform::LogCapture log;
        const platform::Status switched = staging->switchIn(hostFiles);
        EXPECT_EQ(switched.error, EPERM);
        const QString first = sharedAt < lastFileAt ? QStringLiteral("Shared/x") : lastFile;
        EXPECT_TRUE(switched.message.contains(u'(' + staged + u'/' + first + u')')) << switched.message.toStdString();
        // Shared/x, then Shared itself, and the file.
        EXPECT_EQ(log.messages().filter(QStringLiteral("import: could not move ")).size(), 3) << log.messages().join(u'\n').toStdString();
        Tree expected = bulkFiles(QString(), "new");
        expected.insert(lastFile, "host");
        expected.insert(QStringLiteral("Shared/"), {});
        expected.insert(QStringLiteral("Shared/x"), "host");
        EXPECT_EQ(snapshot(host), expected);
        EXPECT_EQ(snapshot(staged), (Tree{{lastFile, "new"}, {QStringLiteral("Shared/"), {}}, {QStringLiteral("Shared/x"), "new"}}));
    }
}

// A tree to remove, laid out below base; what lies outside it (a link's target) below outside.
struct RemovalCase {
    const char* name;
    std::function<void(TransferTest&, const QString& base, const QString& outside)> lay;
};

const RemovalCase kRemovalCases[] = {
    {"FlatWithALinkAndHiddenFiles",
     [](TransferTest& test, const QString& base, const QString& outside) {
         test.lay(base, bulkFiles(QString(), "x"));
         test.lay(base, {{QStringLiteral(".hidden"), "h"}, {QStringLiteral("empty/"), {}}});
         test.makeLink(base.mid(test.root().size() + 1) + QStringLiteral("/link"), outside);
     }},
    {"ManySubFolders",
     [](TransferTest& test, const QString& base, const QString&) {
         test.lay(base, subFolderFiles(24, 12, "y"));
         for (int folder = 0; folder < 24; ++folder)
             test.lay(base, {{QStringLiteral("sub%1/deeper/empty/").arg(folder), {}}});
     }},
    {"SubFoldersEnoughForWholeFolderThreads",
     [](TransferTest& test, const QString& base, const QString&) { test.lay(base, subFolderFiles(80, 3, "w")); }},
    {"FewSubFoldersAtDepth",
     [](TransferTest& test, const QString& base, const QString& outside) {
         test.lay(base, bulkFiles(QStringLiteral("kept/one"), "z"));
         test.lay(base, bulkFiles(QStringLiteral("kept/two/three"), "z"));
         test.lay(base, {{QStringLiteral("Mattes/"), {}}});
         test.makeLink(base.mid(test.root().size() + 1) + QStringLiteral("/kept/two/link"), outside);
     }},
};

std::ostream& operator<<(std::ostream& stream, const RemovalCase& row)
{
    return stream << row.name;
}

class TreeRemovalTest : public TransferTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(TreeRemovalTest, RemovesWhatRemoveTreeRemovesAndFailsAsItFails)
{
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << kNeedsRoot;
    const QString outside = makeFolder(QStringLiteral("outside"));
    lay(outside, {{QStringLiteral("keep"), "not below the tree"}});
    const QString single = pathOf(QStringLiteral("single"));
    const QString parallel = pathOf(QStringLiteral("parallel"));
    GetParam().lay(*this, single, outside);
    GetParam().lay(*this, parallel, outside);
    ASSERT_EQ(snapshot(single), snapshot(parallel));

    // One file deep in the tree that cannot be removed.
    const Tree tree = snapshot(single);
    QString stuck;
    for (auto item = tree.cbegin(); item != tree.cend(); ++item) {
        if (!item.key().endsWith(u'/') && !item.key().startsWith(u'.') && !item.key().endsWith(QStringLiteral("link")))
            stuck = item.key();
    }
    ASSERT_FALSE(stuck.isEmpty());
    {
        testsupport::ScopedUnwritable singleStuck(single + u'/' + stuck);
        testsupport::ScopedUnwritable parallelStuck(parallel + u'/' + stuck);
        if (!singleStuck.ok() || !parallelStuck.ok())
            GTEST_SKIP() << singleStuck.reason().toStdString();
        const platform::Status one = platform::removeTree(single);
        const platform::Status several = Transfer::removeTreeInParallel(parallel);
        EXPECT_EQ(several.error, one.error);
        EXPECT_EQ(several.error, EPERM);
        EXPECT_EQ(QString(several.message).replace(parallel, single), one.message);
        EXPECT_TRUE(snapshot(parallel).contains(stuck));
    }

    EXPECT_TRUE(Transfer::removeTreeInParallel(parallel).ok()) << "after the fault";
    EXPECT_EQ(platform::itemKindNoFollow(parallel), platform::ItemKind::Missing);
    EXPECT_EQ(snapshot(outside), (Tree{{QStringLiteral("keep"), "not below the tree"}}));
}

INSTANTIATE_TEST_SUITE_P(Transfer, TreeRemovalTest, ::testing::ValuesIn(kRemovalCases),
                         [](const ::testing::TestParamInfo<RemovalCase>& row) { return std::string(row.param.name); });

class TreeRemovalOfOtherItemsTest : public TransferTest {};

TEST_F(TreeRemovalOfOtherItemsTest, ALinkIsRemovedNotFollowedAndAMissingItemIsASuccess)
{
    const QString target = makeFolder(QStringLiteral("target"));
    lay(target, bulkFiles(QString(), "t"));
    const QString link = makeLink(QStringLiteral("link"), target);
    EXPECT_TRUE(Transfer::removeTreeInParallel(link).ok());
    EXPECT_EQ(platform::itemKindNoFollow(link), platform::ItemKind::Missing);
    EXPECT_EQ(snapshot(target), bulkFiles(QString(), "t"));
    EXPECT_TRUE(Transfer::removeTreeInParallel(pathOf(QStringLiteral("missing"))).ok());
}

}  // namespace
}  // namespace transfertest
