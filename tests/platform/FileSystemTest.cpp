// Tests of the kind queries: what is there, what is not, and what cannot be looked at.
#include "platform/system/DirectoryWalk.h"
#include "platform/system/FileHandle.h"
#include "platform/system/FileSystem.h"
#include "support/ScratchMount.h"
#include "support/StepAsNobody.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::ItemKind;

// Exercises the file system layer on real files: how a path is classified when it is absent,
// unreachable or a link, what a durable write leaves behind, and which folders may be opened below
// a held one. Each test builds its tree in a temporary folder and compares the answers with it.
// Two tests need a user without root's rights: under root the first pass prepares the folder and
// hands its path to a step run as nobody, where the same test body finds a step argument and makes
// only the checks. That is why these bodies look for the argument before they set anything up.
class FileSystemTest : public testsupport::TemporaryFolderTest {};

TEST_F(FileSystemTest, AnItemThatCannotBeLookedAtIsNotMissing)
{
    writeFile(QStringLiteral("file"));
    makeLink(QStringLiteral("dangling"), pathOf(QStringLiteral("nothing")));
    makeLink(QStringLiteral("loop-a"), pathOf(QStringLiteral("loop-b")));
    makeLink(QStringLiteral("loop-b"), pathOf(QStringLiteral("loop-a")));
    // The two expected kinds differ where the last component is a link: followed is the answer of
    // itemKind, itself that of itemKindNoFollow.
    struct Case {
        QString path;
        ItemKind followed;
        ItemKind itself;
    };
    // Missing is expected only where the path surely leads to nothing. For loop-a, following goes
    // to loop-b and back until the system gives up, so the target is Unreadable, yet the link
    // itself can be looked at and is Other. With loop-a/below the loop lies on the way, so not
    // following the last component does not help and both answers are Unreadable.
    const Case cases[] = {
        {pathOf(QStringLiteral("nothing")), ItemKind::Missing, ItemKind::Missing},
        {pathOf(QStringLiteral("file/below-a-file")), ItemKind::Missing, ItemKind::Missing},  // ENOTDIR
        {pathOf(QStringLiteral("dangling")), ItemKind::Missing, ItemKind::Other},
        {pathOf(QStringLiteral("loop-a")), ItemKind::Unreadable, ItemKind::Other},                 // ELOOP
        {pathOf(QStringLiteral("loop-a/below")), ItemKind::Unreadable, ItemKind::Unreadable},
        {pathOf(QString(300, u'n')), ItemKind::Unreadable, ItemKind::Unreadable},  // ENAMETOOLONG
        {QString(), ItemKind::Missing, ItemKind::Missing},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(platform::itemKind(row.path), row.followed);
        EXPECT_EQ(platform::itemKindNoFollow(row.path), row.itself);
    }
}

// A folder on the way that may not be searched hides whether anything is below it. Root may
// search every folder, so the look is taken in the step run as nobody.
TEST_F(FileSystemTest, BelowAFolderThatMayNotBeSearchedIsUnreadable)
{
    // In the step run as nobody, step is the path of the closed folder. The file in it exists and
    // "nothing" does not, but both must give the same answer, because the caller cannot tell them
    // apart.
    if (const QString step = testsupport::stepArgument(); !step.isNull()) {
        EXPECT_EQ(platform::itemKind(step + QStringLiteral("/file")), ItemKind::Unreadable);
        EXPECT_EQ(platform::itemKindNoFollow(step + QStringLiteral("/nothing")), ItemKind::Unreadable);
        EXPECT_FALSE(platform::itemSizeNoFollow(step + QStringLiteral("/file")).has_value());
        return;
    }
    const QString closed = makeFolder(QStringLiteral("closed"));
    writeFile(QStringLiteral("closed/file"), "x");
    // Nobody must be able to pass through root(), or the look would already fail there and say
    // nothing about the closed folder.
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0700), 0);
    if (!testsupport::runningAsRoot()) {
        EXPECT_EQ(platform::itemKind(closed + QStringLiteral("/file")), ItemKind::File);
        // An ordinary owner is bound by the mode bits too, so taking away its own search
        // permission shows the same change from File to Unreadable without a second user.
        ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0), 0);
        EXPECT_EQ(platform::itemKind(closed + QStringLiteral("/file")), ItemKind::Unreadable);
        // With mode 0 the owner could not remove the file inside either, so access is given back
        // before the test ends.
        ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0700), 0);
        return;
    }
    const testsupport::StepRun step = testsupport::runStepAsNobody(closed);
    if (!step.skipReason.isEmpty())
        GTEST_SKIP() << step.skipReason.toStdString();
    EXPECT_EQ(step.exitCode, 0) << step.output.toStdString();
}

// The journal's write on a full disk: it fails, and neither the new bytes nor its temporary file
// are left, so the old journal stays whole and alone.
TEST_F(FileSystemTest, ADurableWriteThatDoesNotFitLeavesTheOldFileAndNoTemporary)
{
    const QString mountPoint = makeFolder(QStringLiteral("mounted"));
    testsupport::ScratchMount scratch(mountPoint, "size=16k");
    if (!scratch.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root with CAP_SYS_ADMIN)";
    const QString path = mountPoint + QStringLiteral("/journal");
    ASSERT_TRUE(platform::writeFileDurably(path, "old"));

    // 64 KiB cannot fit in the 16 KiB mount, while the three bytes of "old" did, so the failure
    // comes from space alone.
    const platform::Status written = platform::writeFileDurably(path, QByteArray(64 * 1024, 'x'));
    EXPECT_EQ(written.error, ENOSPC) << written.message.toStdString();
    EXPECT_EQ(testsupport::readWholeFile(path), QByteArray("old"));
    // Hidden entries are listed as well, so a leftover temporary file whose name starts with a dot
    // would also show.
    EXPECT_EQ(QDir(mountPoint).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("journal")});
}

// A bare name is written in the current folder: its temporary file must be made there too, never
// at the top of the file system. Root could write there, so under root the write runs as nobody.
void writeDurablyToABareNameIn(const QString& folder)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    const platform::Status written = platform::writeFileDurably(QStringLiteral("journal"), "entry");
    // The current folder belongs to the whole process. It is put back before the write is judged,
    // because a failing ASSERT returns at once and would leave later tests in this folder.
    ASSERT_TRUE(QDir::setCurrent(previous));
    ASSERT_TRUE(written) << written.message.toStdString();
    EXPECT_EQ(testsupport::readWholeFile(folder + QStringLiteral("/journal")), QByteArray("entry"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("journal")});
}

TEST_F(FileSystemTest, ADurableWriteToABareNameStaysInTheCurrentFolder)
{
    if (const QString step = testsupport::stepArgument(); !step.isNull()) {
        writeDurablyToABareNameIn(step);
        return;
    }
    const QString folder = makeFolder(QStringLiteral("work"));
    if (!testsupport::runningAsRoot()) {
        writeDurablyToABareNameIn(folder);
        return;
    }
    // Nobody may pass through root() but not write there; only the work folder, opened to everyone
    // below, can take the journal and its temporary file.
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const testsupport::StepRun step = testsupport::runStepAsNobody(folder);
    if (!step.skipReason.isEmpty())
        GTEST_SKIP() << step.skipReason.toStdString();
    EXPECT_EQ(step.exitCode, 0) << step.output.toStdString();
}

TEST_F(FileSystemTest, AFolderIsOpenedBelowAnotherThroughRealFoldersOnly)
{
    // The links are relative: via leads to root/a, and root/a/last leads to root/a/b. Both stay
    // inside the tree, so a refusal is due to the link and not to where it ends.
    writeFile(QStringLiteral("root/a/b/file"), "x");
    makeLink(QStringLiteral("root/via"), QStringLiteral("a"));
    makeLink(QStringLiteral("root/a/last"), QStringLiteral("b"));
    const platform::Result<platform::OpenFolder> root = platform::OpenFolder::open(pathOf(QStringLiteral("root")));
    ASSERT_TRUE(root.ok()) << root.status().message.toStdString();

    const std::optional<platform::OpenFolder> inner = root->openBelow("a/b");
    ASSERT_TRUE(inner.has_value());
    const std::vector<platform::FolderEntry> entries = inner->sortedEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "file");
    // The rows put a link in the middle, a link at the end, and a ".." that leaves the folder and
    // comes back to a real one. An ordinary open would reach a folder in all three.
    for (const char* throughLink : {"via/b", "a/last", "../root/a"}) {
        SCOPED_TRACE(throughLink);
        EXPECT_FALSE(root->openBelow(throughLink).has_value());
    }
}

}  // namespace
