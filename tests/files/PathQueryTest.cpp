// Tests of the path predicates and the file operations on a subject path.
#include "files/BrenvoPath.h"
#include "support/StepAsNobody.h"
#include "support/TemporaryFolder.h"
#include "support/Unwritable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ScopedEnvironment;

class PathQueryTest : public testsupport::TemporaryFolderTest {};

// What the three predicates should answer for one subject. The third is spelled out, not computed
// from the other two, so isFolderOrFilePath is tested independently.
struct Kinds {
    bool folder;
    bool file;
    bool either;
};

TEST_F(PathQueryTest, PredicatesFollowAFinalLinkAndExpandTheHomeFolder)
{
    // With HOME at the temporary folder, "~/file.txt" must lead to the file written below and "~"
    // to the folder itself.
    ScopedEnvironment home("HOME", root().toLocal8Bit());
    makeFolder(QStringLiteral("folder"));
    writeFile(QStringLiteral("file.txt"), "abc");
    makeLink(QStringLiteral("link-to-folder"), pathOf(QStringLiteral("folder")));
    makeLink(QStringLiteral("link-to-file"), pathOf(QStringLiteral("file.txt")));
    makeLink(QStringLiteral("dangling"), pathOf(QStringLiteral("nothing-here")));
    // A link to itself can never be resolved.
    makeLink(QStringLiteral("loop"), pathOf(QStringLiteral("loop")));
    // Quotes, a variable, backticks, a backslash, a star and a line feed would all change meaning
    // in a shell. The name must be taken literally; since HOME is set here, an expanded $HOME
    // would name something else.
    const QString oddName = QStringLiteral("it's \"odd\" $HOME `id` \\ *\nname");
    writeFile(oddName, "x");
    // A fifo is neither a regular file nor a folder, yet it is expected to count as a file. The
    // predicates must not open it, because opening a fifo for reading waits for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pathOf(QStringLiteral("fifo"))).constData(), 0600), 0);
    // The relative subjects "folder" and "file.txt" are found only from this current folder.
    ASSERT_EQ(QDir::setCurrent(root()), true);

    struct Case {
        QString subject;
        Kinds expected;
    };
    // A trailing slash is harmless after a folder, but "file.txt/" asks for a folder and so names
    // nothing. A link is judged by its target, which makes a dangling one false throughout. An
    // unknown user after "~" and a null or empty subject also give false.
    const Case cases[] = {
        {pathOf(QStringLiteral("folder")), {true, false, true}},
        {pathOf(QStringLiteral("folder/")), {true, false, true}},
        {pathOf(QStringLiteral("file.txt")), {false, true, true}},
        {pathOf(QStringLiteral("file.txt/")), {false, false, false}},
        {pathOf(QStringLiteral("link-to-folder")), {true, false, true}},
        {pathOf(QStringLiteral("link-to-file")), {false, true, true}},
        {pathOf(QStringLiteral("dangling")), {false, false, false}},
        {pathOf(QStringLiteral("loop")), {false, false, false}},  // cannot be followed (ELOOP)
        {pathOf(QStringLiteral("missing")), {false, false, false}},
        {pathOf(QStringLiteral("fifo")), {false, true, true}},
        {pathOf(oddName), {false, true, true}},
        {QStringLiteral("~"), {true, false, true}},
        {QStringLiteral("~/file.txt"), {false, true, true}},
        {QStringLiteral("~/folder"), {true, false, true}},
        {QStringLiteral("~nosuchuser-brenvo/folder"), {false, false, false}},
        {QStringLiteral("folder"), {true, false, true}},  // relative to the current folder
        {QStringLiteral("file.txt"), {false, true, true}},
        {QString(), {false, false, false}},
        {QStringLiteral(""), {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject.toStdString());
        EXPECT_EQ(BrenvoPath::isFolderPath(c.subject), c.expected.folder);
        EXPECT_EQ(BrenvoPath::isFilePath(c.subject), c.expected.file);
        EXPECT_EQ(BrenvoPath::isFolderOrFilePath(c.subject), c.expected.either);
    }
}

TEST_F(PathQueryTest, FileSizeIsExactForLargeSparseFilesAndALinksOwnSize)
{
    const QString big = writeFile(QStringLiteral("big.bin"));
    // Extending the file writes no data, so it takes hardly any disk space. The size is above
    // 4,294,967,296, so a 32-bit value would wrap to 705,032,704.
    ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), 5'000'000'000LL), 0);
    writeFile(QStringLiteral("ten.txt"), "0123456789");
    const QString target = pathOf(QStringLiteral("ten.txt"));
    makeLink(QStringLiteral("link"), target);
    writeFile(QStringLiteral("empty"));
    makeFolder(QStringLiteral("folder"));

    struct Case {
        QString subject;
        quint64 size;
    };
    // Unlike the predicates, fileSize does not follow a final link: the expected value is the byte
    // length of the stored target path, not the 10 bytes behind it. A folder, a missing file and
    // an empty file all give 0, so a caller cannot tell them apart by size.
    const Case cases[] = {
        {big, 5'000'000'000ULL},
        {target, 10},
        {pathOf(QStringLiteral("link")), quint64(target.toLocal8Bit().size())},  // the link itself
        {pathOf(QStringLiteral("empty")), 0},
        {pathOf(QStringLiteral("folder")), 0},
        {pathOf(QStringLiteral("missing")), 0},
        {QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject.toStdString());
        EXPECT_EQ(BrenvoPath::fileSize(c.subject), c.size);
    }
}

TEST_F(PathQueryTest, FileAttributesDescribeFilesOnly)
{
    const QString file = writeFile(QStringLiteral("file.txt"), "abc");
    makeFolder(QStringLiteral("folder"));
    makeLink(QStringLiteral("link"), pathOf(QStringLiteral("file.txt")));
    // Root gives the file to a user and a group of different names, so that the two are not
    // mistaken for one another.
    const passwd* const nobody = ::getpwnam("nobody");
    // Not every Linux system has a group of this name, so the result may be null.
    const group* const nogroup = ::getgrnam("nogroup");
    // The order of the conditions matters: both pointers are tested before chown reads them. Their
    // ids are also used before the lookups below, which may overwrite the static records that
    // getpwnam and getgrnam return. Without root or either name, the file stays with the current
    // user and group.
    const bool givenAway = testsupport::runningAsRoot() && nobody != nullptr && nogroup != nullptr &&
                           ::chown(QFile::encodeName(file).constData(), nobody->pw_uid, nogroup->gr_gid) == 0;
    const QString ownerName =
        givenAway ? QStringLiteral("nobody") : QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    const QString groupName =
        givenAway ? QStringLiteral("nogroup") : QString::fromLocal8Bit(::getgrgid(::getegid())->gr_name);

    const std::optional<QVariantMap> attributes = BrenvoPath::fileAttributes(pathOf(QStringLiteral("file.txt")));
    ASSERT_TRUE(attributes.has_value());
    EXPECT_EQ(attributes->value(QStringLiteral("NSFileSize")).toULongLong(), 3u);
    EXPECT_EQ(attributes->value(QStringLiteral("NSFileType")).toString(), QStringLiteral("NSFileTypeRegular"));
    EXPECT_TRUE(attributes->value(QStringLiteral("NSFileModificationDate")).toDateTime().isValid());
    EXPECT_EQ(attributes->value(QStringLiteral("NSFileOwnerAccountName")).toString(), ownerName);
    EXPECT_EQ(attributes->value(QStringLiteral("NSFileGroupOwnerAccountName")).toString(), groupName);

    // The link is described as itself and not as the regular file it points at, in line with
    // fileSize.
    const std::optional<QVariantMap> link = BrenvoPath::fileAttributes(pathOf(QStringLiteral("link")));
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->value(QStringLiteral("NSFileType")).toString(), QStringLiteral("NSFileTypeSymbolicLink"));

    // A folder exists but still gets no attributes, so an empty result does not mean that the path
    // is missing.
    EXPECT_FALSE(BrenvoPath::fileAttributes(pathOf(QStringLiteral("folder"))).has_value());
    EXPECT_FALSE(BrenvoPath::fileAttributes(pathOf(QStringLiteral("missing"))).has_value());
}

TEST(HasPrefixPeriod, LooksAtTheLastComponentOnly)
{
    struct Case {
        const char* subject;
        bool hidden;
    };
    // A trailing slash is ignored, so "/a/.cache/" is judged by ".cache". In "/.a/b.txt" the
    // period belongs to a parent, and in "/a/b./" it ends the name, so neither counts. An empty
    // path and "/" have no name to look at.
    const Case cases[] = {
        {"/a/.DS_Store", true}, {"/a/.cache/", true}, {".profile", true}, {"/.a/b.txt", false},
        {"/a/b.c", false},      {"", false},          {"/", false},       {"/a/b./", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        EXPECT_EQ(BrenvoPath::hasPrefixPeriod(QString::fromUtf8(c.subject)), c.hidden);
    }
}

TEST_F(PathQueryTest, CreateFolderMakesEveryMissingLevelOfAnAbsolutePath)
{
    // This file stands where a folder would be needed, for the two failing calls on "plain" below.
    writeFile(QStringLiteral("plain"), "x");
    makeFolder(QStringLiteral("exists"));
    const QString deep = pathOf(QStringLiteral("one/two/three"));
    // If the relative subject were wrongly accepted, its folder would appear here, where the check
    // for "relative" finds it.
    ASSERT_TRUE(QDir::setCurrent(root()));

    EXPECT_TRUE(BrenvoPath::createFolder(deep));
    EXPECT_TRUE(BrenvoPath::isFolderPath(deep));
    // A folder that already exists counts as success, whereas an existing file of that name is a
    // failure.
    EXPECT_TRUE(BrenvoPath::createFolder(pathOf(QStringLiteral("exists"))));
    EXPECT_TRUE(BrenvoPath::createFolder(pathOf(QStringLiteral("with ' \" $ ` blanks"))));
    EXPECT_TRUE(BrenvoPath::isFolderPath(pathOf(QStringLiteral("with ' \" $ ` blanks"))));

    EXPECT_FALSE(BrenvoPath::createFolder(pathOf(QStringLiteral("plain/below"))));
    EXPECT_FALSE(BrenvoPath::createFolder(pathOf(QStringLiteral("plain"))));
    EXPECT_FALSE(BrenvoPath::createFolder(QStringLiteral("relative/folder")));
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("relative"))));
    // The predicates expand "~" but createFolder does not, so this subject is simply not absolute
    // and is refused.
    EXPECT_FALSE(BrenvoPath::createFolder(QStringLiteral("~/folder")));
    EXPECT_FALSE(BrenvoPath::createFolder(QString()));
}

TEST_F(PathQueryTest, CreateFolderFailsInAFolderThatCannotBeWritten)
{
    const QString locked = makeFolder(QStringLiteral("locked"));
    testsupport::ScopedUnwritable unwritable(locked);
    // Write protection cannot be arranged for every user or system. Without it the call could
    // succeed, so the test is skipped with the reason.
    if (!unwritable.ok())
        GTEST_SKIP() << unwritable.reason().toStdString();
    EXPECT_FALSE(BrenvoPath::createFolder(locked + QStringLiteral("/new")));
    EXPECT_FALSE(BrenvoPath::isFolderOrFilePath(locked + QStringLiteral("/new")));
}

TEST_F(PathQueryTest, DeleteRemovesWholeTreesAndOnlyAbsoluteSubjects)
{
    // HOME points at the folder that holds keep.txt. Were "~" expanded, the deletion below would
    // hit that file, so its survival shows that the subject was refused.
    ScopedEnvironment home("HOME", root().toLocal8Bit());
    // Nested levels and a hidden file make sure that the whole tree is removed, not just an empty
    // folder or its visible entries.
    writeFile(QStringLiteral("tree/a/b/c.txt"), "c");
    writeFile(QStringLiteral("tree/.hidden"), "h");
    writeFile(QStringLiteral("keep.txt"), "k");
    writeFile(QStringLiteral("target/inside.txt"), "i");
    makeLink(QStringLiteral("link"), pathOf(QStringLiteral("target")));

    EXPECT_TRUE(BrenvoPath::deleteFileOrFolder(pathOf(QStringLiteral("tree"))));
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("tree"))));

    // The link goes, what it points at stays.
    EXPECT_TRUE(BrenvoPath::deleteFileOrFolder(pathOf(QStringLiteral("link"))));
    EXPECT_TRUE(QFile::exists(pathOf(QStringLiteral("target/inside.txt"))));

    EXPECT_FALSE(BrenvoPath::deleteFileOrFolder(QStringLiteral("~/keep.txt")));
    EXPECT_TRUE(QFile::exists(pathOf(QStringLiteral("keep.txt"))));
    // Deleting something that is not there is reported as a failure, not as already done.
    EXPECT_FALSE(BrenvoPath::deleteFileOrFolder(pathOf(QStringLiteral("missing"))));
    EXPECT_FALSE(BrenvoPath::deleteFileOrFolder(QStringLiteral("keep.txt")));
    EXPECT_FALSE(BrenvoPath::deleteFileOrFolder(QString()));
    // The absolute path to the same file works, so the earlier refusals were due to how the
    // subject was written and not to the file.
    EXPECT_TRUE(BrenvoPath::deleteFileOrFolder(pathOf(QStringLiteral("keep.txt"))));
}

// A system call stops at U+0000, so such a subject would otherwise act on the folder before it.
TEST_F(PathQueryTest, SubjectHoldingANulNamesNothingAndIsNeverCutShort)
{
    const QString folder = makeFolder(QStringLiteral("folder"));
    const QString kept = writeFile(QStringLiteral("folder/kept.txt"), "kept");
    const QString nul(QChar(u'\0'));
    // Cut at the NUL, this would be the existing folder: createFolder would report success and
    // deleteFileOrFolder would take the folder with everything in it.
    const QString belowFolder = folder + nul + QStringLiteral("/scratch");
    // Cut at the NUL, this would be kept.txt itself.
    const QString besideFile = kept + nul + QStringLiteral(".bak");

    for (const QString& subject : {belowFolder, besideFile}) {
        // The trace gets a readable marker in place of the NUL. It works on a copy because replace
        // changes the string it is called on.
        SCOPED_TRACE(QString(subject).replace(nul, QStringLiteral("<NUL>")).toStdString());
        EXPECT_FALSE(BrenvoPath::isFolderPath(subject));
        EXPECT_FALSE(BrenvoPath::isFilePath(subject));
        EXPECT_FALSE(BrenvoPath::isFolderOrFilePath(subject));
        EXPECT_FALSE(BrenvoPath::fileAttributes(subject).has_value());
        EXPECT_EQ(BrenvoPath::fileSize(subject), 0u);
        EXPECT_FALSE(BrenvoPath::createFolder(subject));
        // Deletion comes last, so the checks above it run while the folder and the file still
        // exist and a shortened subject would find them.
        EXPECT_FALSE(BrenvoPath::deleteFileOrFolder(subject));
    }
    // The content is read after both deletions were tried, which also shows that the file was not
    // emptied or rewritten.
    EXPECT_EQ(testsupport::readWholeFile(kept), QByteArray("kept"));
}

// The attribute set's "owner" and "group" are placeholders: what createFolder makes belongs to
// whoever runs it. Root's folder is root's; the step run as nobody makes nobody's.
TEST_F(PathQueryTest, CreatedFoldersBelongToTheUserAndGroupThatMadeThem)
{
    // This test body has two roles. With a step argument it is the run started as nobody: it
    // creates the folder and returns, leaving the owner checks to the run that started it. Without
    // one it is the main run.
    if (const QString step = testsupport::stepArgument(); !step.isNull()) {
        EXPECT_TRUE(BrenvoPath::createFolder(step));
        return;
    }
    // The effective ids are used because they decide who owns a newly created folder.
    const testsupport::ItemOwner own{::geteuid(), ::getegid()};
    ASSERT_TRUE(BrenvoPath::createFolder(pathOf(QStringLiteral("own/sub"))));
    // The level made on the way is checked as well as the last one, since each is created
    // separately.
    EXPECT_EQ(testsupport::ownerOf(pathOf(QStringLiteral("own"))), own);
    EXPECT_EQ(testsupport::ownerOf(pathOf(QStringLiteral("own/sub"))), own);

    const QString shared = makeFolder(QStringLiteral("shared"));
    // Another user must be able to pass through the temporary folder to reach what lies inside.
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    // Anyone may now create entries here. An explicit chmod is used because the umask does not
    // reduce its mode, as it would for a newly made folder.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    const testsupport::StepRun step = testsupport::runStepAsNobody(shared + QStringLiteral("/theirs/sub"));
    // The part for the current user has been checked by now, so a skip loses only the second half.
    if (!step.skipReason.isEmpty())
        GTEST_SKIP() << step.skipReason.toStdString();
    ASSERT_EQ(step.exitCode, 0) << step.output.toStdString();
    // The ids come from the step's own report, so no number for nobody is assumed.
    const testsupport::ItemOwner theirs{step.user, step.group};
    EXPECT_EQ(testsupport::ownerOf(shared + QStringLiteral("/theirs")), theirs);
    EXPECT_EQ(testsupport::ownerOf(shared + QStringLiteral("/theirs/sub")), theirs);
}

}  // namespace
