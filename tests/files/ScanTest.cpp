// Tests of folder scanning: the recursive counts, sizes and path lists, the name tests, the
// shallow listings, and the tree walk beneath them.
#include "files/BrenvoPath.h"
#include "platform/system/DirectoryWalk.h"
#include "platform/system/FileSystem.h"
#include "support/TemporaryFolder.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::TemporaryFolderTest;

// Folders are read in no defined order, so lists are sorted before they are compared. The list is
// taken by value, which leaves the caller's order intact.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Keeps a missing list distinct from an empty one. Dereferencing selects the overload for plain
// lists, so this does not call itself.
std::optional<QStringList> sorted(const std::optional<QStringList>& list)
{
    if (!list)
        return std::nullopt;
    return sorted(*list);
}

// While it lives, the file system checks this thread's access as the user nobody, so a folder
// without permissions is closed even to root (who loses the override with the file-system ids).
class AccessAsNobody {
public:
    // The one number serves as both user id and group id.
    static constexpr uid_t nobody = 65534;
    // Both calls return the previous id whether or not the change worked, so success cannot be
    // read from them. Passing -1 to setfsuid changes nothing and returns the id in force, which
    // tells whether the switch took place.
    AccessAsNobody()
        : previousGroup_(::setfsgid(nobody)), previousUser_(::setfsuid(nobody)),
          active_(static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == nobody)
    {
    }
    // The ids belong to the calling thread, so the object must be destroyed on the thread that
    // created it.
    ~AccessAsNobody()
    {
        ::setfsuid(static_cast<uid_t>(previousUser_));
        ::setfsgid(static_cast<gid_t>(previousGroup_));
    }
    // A copy would put the old ids back when it ended, while the first object was still meant to
    // hold them.
    AccessAsNobody(const AccessAsNobody&) = delete;
    AccessAsNobody& operator=(const AccessAsNobody&) = delete;
    // The constructor does not fail when the switch is refused, so callers have to ask here before
    // they rely on restricted access.
    [[nodiscard]] bool active() const { return active_; }

private:
    // Members are initialised in this order, so the user id has been switched by the time active_
    // asks for it. Moving active_ up would make it read the old id.
    int previousGroup_;
    int previousUser_;
    bool active_;
};

// a.txt, .DS_Store, sub/b.txt, .cache/c.txt and an empty folder, each file of its own size.
class EdgeTreeTest : public TemporaryFolderTest {
protected:
    void SetUp() override
    {
        tree = makeFolder(QStringLiteral("tree"));
        // A wrong total shows which file was missed or added. The expected 29 is 5 + 11 + 13; with
        // the 7 bytes of .DS_Store it would be 36.
        writeFile(QStringLiteral("tree/a.txt"), QByteArray(5, 'a'));
        writeFile(QStringLiteral("tree/.DS_Store"), QByteArray(7, 'd'));
        writeFile(QStringLiteral("tree/sub/b.txt"), QByteArray(11, 'b'));
        writeFile(QStringLiteral("tree/.cache/c.txt"), QByteArray(13, 'c'));
        makeFolder(QStringLiteral("tree/empty"));
        // These two lie beside the tree, so they serve as subjects without changing its counts.
        plainFile = writeFile(QStringLiteral("file.bin"), QByteArray(17, 'f'));
        hiddenFile = writeFile(QStringLiteral(".hidden"), QByteArray(19, 'h'));
    }

    QString tree;
    QString plainFile;
    QString hiddenFile;
};

struct ScanRow {
    const char* label;
    QString subject;
    qint64 count;
    // The limited count goes one past the limit at most: three files with limit 1 give 2, and with
    // limit 5 give 3.
    qint64 countToLimit1;
    qint64 countToLimit5;
    bool over2;
    bool over3;
    quint64 size;
    QStringList paths;  // sorted
    // Without a value the subject cannot be listed at all, which differs from an empty folder.
    std::optional<QStringList> contents;  // sorted
};

TEST_F(EdgeTreeTest, EveryRecursiveOperationOnEveryKindOfSubject)
{
    testsupport::ScopedEnvironment home("HOME", QFile::encodeName(root()));
    // The shallow listing names everything directly inside, including .DS_Store and folders, which
    // the recursive operations leave out. ".DS_Store" sorts before ".cache" because capitals come
    // first.
    const QStringList treeNames{".DS_Store", ".cache", "a.txt", "empty", "sub"};
    // The walk enters the hidden .cache folder but skips .DS_Store, and the folders themselves are
    // not listed.
    const auto treePaths = [](const QString& prefix) {
        return QStringList{prefix + "/.cache/c.txt", prefix + "/a.txt", prefix + "/sub/b.txt"};
    };
    // The tree has three counted files, so it is over 2 but not over 3. A trailing slash must not
    // show up as a double slash in the paths. A subject that is itself a file counts 0 files and
    // yet reports its own size, 17 or 19 bytes.
    const ScanRow rows[] = {
        {"tree", tree, 3, 2, 3, true, false, 5 + 11 + 13, treePaths(tree), treeNames},
        {"tree with a trailing slash", tree + "/", 3, 2, 3, true, false, 29, treePaths(tree), treeNames},
        // The walk expands "~"; the paths keep it, and the shallow listing does not expand.
        {"tree below ~", "~/tree", 3, 2, 3, true, false, 29, treePaths("~/tree"), std::nullopt},
        {"file", plainFile, 0, 0, 0, false, false, 17, {}, std::nullopt},
        {"hidden file", hiddenFile, 0, 0, 0, false, false, 19, {}, std::nullopt},
        {"missing", pathOf("missing"), 0, 0, 0, false, false, 0, {}, std::nullopt},
        {"null", QString(), 0, 0, 0, false, false, 0, {}, std::nullopt},
        // A system call would stop at the NUL and scan the tree itself.
        {"tree cut by a NUL", tree + QChar(u'\0') + "/x", 0, 0, 0, false, false, 0, {}, std::nullopt},
    };
    for (const ScanRow& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(BrenvoPath::fileCount(row.subject), row.count);
        EXPECT_EQ(BrenvoPath::fileCountToLimit(row.subject, 1), row.countToLimit1);
        EXPECT_EQ(BrenvoPath::fileCountToLimit(row.subject, 5), row.countToLimit5);
        EXPECT_EQ(BrenvoPath::isFileCountOver(row.subject, 2), row.over2);
        EXPECT_EQ(BrenvoPath::isFileCountOver(row.subject, 3), row.over3);
        EXPECT_EQ(BrenvoPath::allFilesSize(row.subject), row.size);
        // The list stays unsorted here because the joined text below must hold the same paths in
        // the same order.
        const QStringList paths = BrenvoPath::allFilePathArray(row.subject);
        EXPECT_EQ(sorted(paths), row.paths);
        const QString joined = BrenvoPath::allFilePathString(row.subject);
        EXPECT_EQ(joined, paths.join(u'\n'));
        // Only a null subject gives a null text. A file or a missing path gives an empty text that
        // is not null.
        EXPECT_EQ(joined.isNull(), row.subject.isNull());
        EXPECT_EQ(sorted(BrenvoPath::directoryContents(row.subject)), row.contents);
        EXPECT_TRUE(BrenvoPath::directoryZipPathArray(row.subject).isEmpty());
        EXPECT_EQ(BrenvoPath::directoryZipFileString(row.subject).isNull(), row.subject.isNull());
    }
}

TEST_F(EdgeTreeTest, LimitedCountStopsAtLimitPlusOne)
{
    const QString emptyFolder = makeFolder(QStringLiteral("nothing"));
    const QString missing = pathOf("missing");
    struct Row {
        qint64 limit;
        qint64 inEmptyFolder;
        qint64 inTree;
    };
    // With limit 0 the count stops at 1, which is enough to tell that there is a file. Negative
    // limits give 0. The largest limit must still give 3, although limit plus one does not fit in
    // a qint64.
    const Row rows[] = {
        {0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {5, 0, 3}, {-1, 0, 0},
        {std::numeric_limits<qint64>::min(), 0, 0}, {std::numeric_limits<qint64>::max(), 0, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.limit);
        EXPECT_EQ(BrenvoPath::fileCountToLimit(emptyFolder, row.limit), row.inEmptyFolder);
        EXPECT_EQ(BrenvoPath::fileCountToLimit(tree, row.limit), row.inTree);
        EXPECT_EQ(BrenvoPath::fileCountToLimit(missing, row.limit), 0);
        // Even a count of 0 is over a negative limit, so an empty or missing folder is over -1.
        EXPECT_EQ(BrenvoPath::isFileCountOver(emptyFolder, row.limit), row.limit < 0);
        EXPECT_EQ(BrenvoPath::isFileCountOver(tree, row.limit), row.limit < 3);
        EXPECT_EQ(BrenvoPath::isFileCountOver(missing, row.limit), row.limit < 0);
    }
}

TEST(SuffixTests, CaseBlindSuffixAndHiddenName)
{
    struct Row {
        const char* name;
        bool jpegSuffix;
        bool jpegFile;
        bool zipSuffix;
        bool zipFile;
    };
    // These names are not created on disk, so the answers rest on the text alone. A leading period
    // rules out the file tests but not the suffix tests: ".jpg" has the suffix but is no JPEG
    // file. In "/p/.x.jpg/" the final slash hides even the suffix. Of the spellings here, "c.jpe"
    // is not accepted.
    const Row rows[] = {
        {"IMG_1.JPG", true, true, false, false},   {"a.jpeg", true, true, false, false},
        {"b.JpEg", true, true, false, false},      {"c.jpe", false, false, false, false},
        {"d.jpg.txt", false, false, false, false}, {".jpg", true, false, false, false},
        {"/p/.x.jpg/", false, false, false, false}, {"/p/pictures.jpg", true, true, false, false},
        {"x.Zip", false, false, true, true},       {"/tmp/.a.zip", false, false, true, false},
        {"archive.zip.part", false, false, false, false}, {"", false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromUtf8(row.name);
        EXPECT_EQ(BrenvoPath::hasSuffixJpeg(name), row.jpegSuffix);
        EXPECT_EQ(BrenvoPath::isJpegFile(name), row.jpegFile);
        EXPECT_EQ(BrenvoPath::hasSuffixZip(name), row.zipSuffix);
        EXPECT_EQ(BrenvoPath::isZipFile(name), row.zipFile);
    }
}

class ListingTest : public TemporaryFolderTest {};

TEST_F(ListingTest, ZipAndJpegListingsFollowTheFolderOrderWithoutDescending)
{
    const QString folder = makeFolder(QStringLiteral("z"));
    for (const char* name : {"b.zip", "A.ZIP", ".c.zip", "d.txt", "photo.JPG", ".x.jpg"})
        writeFile(QStringLiteral("z/") + name, "x");
    // A folder named like an archive is listed as one, because the listing goes by name. inner.zip
    // must not appear, since the listing does not descend.
    writeFile(QStringLiteral("z/e.zip/inner.zip"), "x");
    makeFolder(QStringLiteral("z/pictures.jpeg"));

    // The order of a folder is not known in advance, so the expected lists are filtered from this
    // listing and keep its order.
    const std::optional<QStringList> contents = BrenvoPath::directoryContents(folder + "/");
    ASSERT_TRUE(contents);
    QStringList zipNames;
    QStringList jpegNames;
    for (const QString& name : *contents) {
        if (name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) && !name.startsWith(u'.'))
            zipNames.append(name);
        if (name == QLatin1String("photo.JPG") || name == QLatin1String("pictures.jpeg"))
            jpegNames.append(name);
    }
    // The expected list is checked first. Otherwise an empty or wrong listing could agree with
    // equally wrong results below.
    ASSERT_EQ(sorted(zipNames), (QStringList{"A.ZIP", "b.zip", "e.zip"}));
    // Joins with the folder name without its slash, so the call below that passes folder + "/"
    // must not return double slashes.
    const auto fullPaths = [&](const QStringList& names) {
        QStringList paths;
        for (const QString& name : names)
            paths.append(folder + u'/' + name);
        return paths;
    };

    EXPECT_EQ(BrenvoPath::directoryZipFileString(folder), zipNames.join(u'\n'));
    EXPECT_EQ(BrenvoPath::directoryZipPathString(folder + "/"), fullPaths(zipNames).join(u'\n'));
    EXPECT_EQ(BrenvoPath::directoryZipPathArray(folder), fullPaths(zipNames));
    EXPECT_EQ(BrenvoPath::directoryJpegPathString(folder), fullPaths(jpegNames).join(u'\n'));
    EXPECT_EQ(BrenvoPath::directoryJpegPathArray(folder), fullPaths(jpegNames));
}

TEST_F(ListingTest, OneMatchHasNoLineFeedAndNoMatchIsEmptyNotNull)
{
    const QString one = makeFolder(QStringLiteral("one"));
    writeFile(QStringLiteral("one/only.zip"), "x");
    writeFile(QStringLiteral("one/notes.txt"), "x");
    EXPECT_EQ(BrenvoPath::directoryZipFileString(one), QStringLiteral("only.zip"));
    EXPECT_EQ(BrenvoPath::directoryZipPathString(one), one + QStringLiteral("/only.zip"));

    // No match, a missing folder and a subject that is a file all look the same to the caller: an
    // empty text that is not null, and an empty list.
    for (const QString& subject : {one, pathOf("missing"), pathOf("one/notes.txt")}) {
        SCOPED_TRACE(subject.toStdString());
        const QString jpegs = BrenvoPath::directoryJpegPathString(subject);
        EXPECT_TRUE(jpegs.isEmpty());
        EXPECT_FALSE(jpegs.isNull());
        EXPECT_TRUE(BrenvoPath::directoryJpegPathArray(subject).isEmpty());
    }
    const QString noZips = BrenvoPath::directoryZipPathString(pathOf("missing"));
    EXPECT_FALSE(noZips.isNull());
    EXPECT_TRUE(noZips.isEmpty());
}

class LinkScanTest : public TemporaryFolderTest {};

TEST_F(LinkScanTest, LinkToFileCountsWithItsOwnSizeOthersDoNot)
{
    writeFile(QStringLiteral("outside/one.txt"), "1");
    writeFile(QStringLiteral("outside/two.txt"), "22");
    const QString tree = makeFolder(QStringLiteral("tree"));
    writeFile(QStringLiteral("tree/real.txt"), "1234");
    makeLink(QStringLiteral("tree/toFile"), QStringLiteral("real.txt"));
    // The target is relative to the folder holding the link, so it leads out of the tree to the
    // two files in outside.
    const QString toFolder = makeLink(QStringLiteral("tree/toFolder"), QStringLiteral("../outside"));
    makeLink(QStringLiteral("tree/dangling"), QStringLiteral("nowhere"));
    // This link leads back to the tree, so a walk that followed links inside it would go round in
    // circles.
    makeLink(QStringLiteral("tree/loop"), QStringLiteral("."));

    // The two are real.txt and the link toFile. The links to folders and the dangling one count
    // neither as files nor as folders to enter.
    EXPECT_EQ(BrenvoPath::fileCount(tree), 2);
    EXPECT_EQ(sorted(BrenvoPath::allFilePathArray(tree)), (QStringList{tree + "/real.txt", tree + "/toFile"}));
    // The link's own size is the length of its target text, "real.txt".
    EXPECT_EQ(BrenvoPath::allFilesSize(tree), 4u + 8u);
    // A subject that is itself a link to a folder is walked.
    EXPECT_EQ(BrenvoPath::fileCount(toFolder), 2);
    // The files behind the link hold 1 and 2 bytes. They count here because the link is the
    // subject, while the same link inside the tree was not followed.
    EXPECT_EQ(BrenvoPath::allFilesSize(toFolder), 3u);
}

TEST_F(LinkScanTest, SizeSumOverAListCountsFilesOnly)
{
    const QStringList subject{
        writeFile(QStringLiteral("hundred"), QByteArray(100, 'x')),
        makeFolder(QStringLiteral("folder")),
        pathOf("missing"),
        writeFile(QStringLiteral(".h"), QByteArray(5, 'x')),
    };
    // If the sum entered the folder from the list, it would be 1105. The expected 105 is 100 plus
    // 5, so hidden files do count.
    writeFile(QStringLiteral("folder/inside"), QByteArray(1000, 'x'));
    EXPECT_EQ(BrenvoPath::allFilesSize(subject), 105u);
    EXPECT_EQ(BrenvoPath::allFilesSize(QStringList{}), 0u);
}

class AwkwardTreeTest : public TemporaryFolderTest {};

TEST_F(AwkwardTreeTest, NamesWithLineFeedsAndNonUtf8BytesAreCountedAndSized)
{
    const QString tree = makeFolder(QStringLiteral("tree"));
    // The files are created through their raw bytes, because the second name is not valid UTF-8
    // and could not be written as ordinary text.
    const QByteArray native = QFile::encodeName(tree);
    for (const QByteArray& name : {QByteArray("line\nbreak.txt"), QByteArray("bad\xff\xfe.txt")}) {
        const int descriptor = ::open((native + '/' + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::write(descriptor, "abc", 3), 3);
        ::close(descriptor);
    }
    EXPECT_EQ(BrenvoPath::fileCount(tree), 2);
    EXPECT_EQ(BrenvoPath::allFilesSize(tree), 6u);
    // The list is used and not the joined text, in which the line feed inside a name would look
    // like a border between two paths.
    const QStringList paths = BrenvoPath::allFilePathArray(tree);
    ASSERT_EQ(paths.size(), 2);
    EXPECT_TRUE(paths.contains(tree + QStringLiteral("/line\nbreak.txt")));
    // Every path handed back names its file again, whatever the bytes of its name.
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(BrenvoPath::isFilePath(path));
        EXPECT_EQ(BrenvoPath::fileSize(path), 3u);
        // Deletion comes after the other two checks, which need the file. The final count of 0
        // confirms that each path removed its own file.
        EXPECT_TRUE(BrenvoPath::deleteFileOrFolder(path));
    }
    EXPECT_EQ(BrenvoPath::fileCount(tree), 0);
}

TEST_F(AwkwardTreeTest, UnreadableFolderIsSkippedAndCannotBeListed)
{
    // The user nobody must be able to reach the tree, or the count would fail before it came to
    // the locked folder.
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    const QString tree = makeFolder(QStringLiteral("tree"));
    writeFile(QStringLiteral("tree/open/x.txt"), "x");
    const QString locked = makeFolder(QStringLiteral("tree/locked"));
    writeFile(QStringLiteral("tree/locked/y.txt"), "y");
    // Permissions go only after y.txt is written, as nothing can be added to the folder afterwards
    // without an override.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);

    // An optional lets the restricted access begin only for root and end before the scope does.
    std::optional<AccessAsNobody> asNobody;
    if (testsupport::runningAsRoot()) {
        asNobody.emplace();
        if (!asNobody->active()) {
            asNobody.reset();
            ::chmod(QFile::encodeName(locked).constData(), 0755);
            GTEST_SKIP() << "running as root and the file-system user id cannot be changed";
        }
    }
    // All results are gathered while access is restricted, and the checks wait until the
    // permissions are back, so the folder can be removed again.
    const qint64 count = BrenvoPath::fileCount(tree);
    const std::optional<QStringList> contents = BrenvoPath::directoryContents(locked);
    const QStringList lockedPaths = BrenvoPath::allFilePathArray(locked);
    const qint64 lockedCount = BrenvoPath::fileCount(locked);
    // Access returns to root before the chmod, because nobody does not own the folder and could
    // not change its mode. Without root this does nothing.
    asNobody.reset();
    ::chmod(QFile::encodeName(locked).constData(), 0755);

    // The one file is open/x.txt. The closed folder is passed over and does not spoil the count of
    // the rest.
    EXPECT_EQ(count, 1);
    // The listing reports a closed folder by having no value, while the recursive calls below give
    // the same answer as for an empty folder.
    EXPECT_FALSE(contents);
    EXPECT_TRUE(lockedPaths.isEmpty());
    EXPECT_EQ(lockedCount, 0);
}

class TreeWalkTest : public TemporaryFolderTest {};

TEST_F(TreeWalkTest, StopEndsTheWalkAtOnce)
{
    writeFile(QStringLiteral("a/b/c.txt"));
    writeFile(QStringLiteral("a/d.txt"));
    writeFile(QStringLiteral("e.txt"));
    int visits = 0;
    const platform::Status walked = platform::walkTree(root(), [&](const platform::WalkEntry&) {
        ++visits;
        return platform::WalkStep::Stop;
    });
    // Stopping from the visitor is a normal end, not an error. One visit out of five entries shows
    // that nothing followed it.
    EXPECT_TRUE(walked.ok());
    EXPECT_EQ(visits, 1);
}

TEST_F(TreeWalkTest, TreeRemovedDuringTheWalkEndsItQuietly)
{
    for (int folder = 0; folder < 20; ++folder)
        for (int file = 0; file < 20; ++file)
            writeFile(QStringLiteral("tree/%1/%2.txt").arg(folder).arg(file), "x");
    const QString tree = pathOf("tree");
    int visits = 0;
    int missingAfterRemoval = 0;
    // The first visit removes the tree from under the walk, and later visits count the entries
    // whose size can no longer be read.
    const platform::Status walked = platform::walkTree(tree, [&](const platform::WalkEntry& entry) {
        if (++visits == 1)
            EXPECT_TRUE(platform::removeTree(tree).ok());
        else if (!entry.ownSize())
            ++missingAfterRemoval;
        return platform::WalkStep::Continue;
    });
    EXPECT_TRUE(walked.ok());
    // What the listing had already buffered may still be reported, but as gone from the disk.
    EXPECT_EQ(missingAfterRemoval, visits - 1);
    // The tree held 20 folders and 400 files, 420 entries in all. Fewer visits show that the walk
    // did not go on to report everything.
    EXPECT_LT(visits, 20 + 20 * 20);
    EXPECT_EQ(BrenvoPath::fileCount(tree), 0);
}

TEST_F(TreeWalkTest, WalkOfSomethingThatIsNotAFolderFails)
{
    const QString file = writeFile(QStringLiteral("f"), "x");
    // This visitor records a failure if it is called, so the walk must refuse these subjects
    // before it reports any entry.
    const auto never = [](const platform::WalkEntry&) {
        ADD_FAILURE() << "visited";
        return platform::WalkStep::Continue;
    };
    // walkTree reports these subjects as errors, whereas fileCount turns the same kinds of subject
    // into a plain 0.
    EXPECT_FALSE(platform::walkTree(file, never).ok());
    EXPECT_FALSE(platform::walkTree(pathOf("missing"), never).ok());
    EXPECT_FALSE(platform::walkTree(QString(), never).ok());
}

}  // namespace
