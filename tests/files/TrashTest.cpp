// Tests of moving items to the Trash: BrenvoPath::moveTrashFileOrFolder, the Finder script it
// runs, and platform::moveToTrash beneath them, against a Trash in a home folder of the test's
// own and, as root, on file systems the test mounts.
#include "files/BrenvoPath.h"

#include "platform/script/Script.h"
#include "platform/system/FileHandle.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Paths.h"
#include "platform/system/Trash.h"
#include "support/ScratchMount.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// GIO reads HOME and XDG_DATA_HOME once, at its first use, so both point into a folder of this
// process's own before any test runs, and every Trash these tests fill is thrown away at exit.
class TrashHome {
public:
    // Runs as part of building the global trashHome. mkdtemp fills in the six X's inside the
    // string itself, which is why it gets the writable data(), and folder_ is set only once the
    // folder exists.
    TrashHome()
    {
        // An empty TMPDIR counts like an unset one: both give /tmp/brenvo-trash-test-XXXXXX.
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern =
            std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") + "/brenvo-trash-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        folder_ = pattern;
        ::setenv("HOME", folder_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ + "/.local/share").c_str(), 1);
    }
    // An empty folder_ means mkdtemp failed, so there is nothing to delete. The error_code
    // overload reports a failed removal without throwing, since an exception leaving a destructor
    // would end the program.
    ~TrashHome()
    {
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    // A copy would delete the folder in its own destructor while the original still names it.
    TrashHome(const TrashHome&) = delete;
    TrashHome& operator=(const TrashHome&) = delete;

    // The Trash itself, with the moved items below files/ and one .trashinfo entry for each below
    // info/. It need not exist yet.
    [[nodiscard]] QString trash() const
    {
        return QString::fromStdString(folder_) + QStringLiteral("/.local/share/Trash");
    }

private:
    std::string folder_;
};

// A global, so that its constructor sets the environment before main starts the tests.
const TrashHome trashHome;

// Lists hidden items as well, and broken links through QDir::System, so that a stray leftover
// shows up. The order by name lets two lists be compared directly, and a folder that does not
// exist gives an empty list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The "Path=" line the Trash writes: the path's bytes percent-encoded, "/" kept.
QByteArray pathLine(const QString& path)
{
    // A percent sign in the name is encoded too, so "a b%25" becomes "a%20b%2525", and a line feed
    // becomes "%0A", which keeps the path on one line.
    return "Path=" + platform::toNativePath(path).toPercentEncoding("/");
}

class MoveTrash : public testsupport::TemporaryFolderTest {
protected:
    // The Trash is shared by the whole process, so each test starts by removing it. Otherwise a
    // name left by an earlier test could make the next item land under another one. A removal that
    // reports failure still passes when no Trash is there.
    void SetUp() override
    {
        ASSERT_TRUE(platform::removeTree(trashHome.trash()).ok() || !QFile::exists(trashHome.trash()));
    }

    // A file at the name given as bytes below root(), since some names are not UTF-8.
    QString writeNamed(const QByteArray& name, const QByteArray& content = "content")
    {
        const QString path = platform::fromNativePath(QFile::encodeName(root()) + '/' + name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
        // functions.
        EXPECT_TRUE(platform::writeNewFile(path, content).ok());
        return path;
    }

    // The name is the one the item has in the Trash, which can differ from its original name. It
    // may also lead into a moved folder, as "album/inner/photo.jpg" does.
    static QString trashed(const QString& name) { return trashHome.trash() + QStringLiteral("/files/") + name; }
    static QString info(const QString& name)
    {
        return trashHome.trash() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
    }
};

TEST_F(MoveTrash, MovesAFileIntoTheHomeTrashWithItsOriginalPath)
{
    // Names that quoting or encoding could spoil: a literal "%25", quotes and backslashes, a line
    // feed, text that tries to close a script string and run a shell command, and bytes that are
    // no valid UTF-8.
    const QByteArray names[] = {
        "plain.txt",
        "a b%25 \xE6\x97\xA5\xE6\x9C\xAC.txt",
        "quote\" and back\\slash",
        "line\nfeed",
        "\\\" & (do shell script \"touch injected\") & \\\"",
        "not utf-8 \xFF\xC3(",
    };
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = writeNamed(name, "content of " + name);
        ASSERT_TRUE(BrenvoPath::moveTrashFileOrFolder(path));
        // Looks at the path itself without following a link, so only a name that is really gone
        // counts as moved.
        EXPECT_EQ(platform::itemKindNoFollow(path), platform::ItemKind::Missing);
        // The names all differ and the Trash started empty, so each item is expected to keep its
        // own name there.
        const QString base = platform::fromNativePath(name);
        EXPECT_EQ(platform::readWholeFile(trashed(base)), std::optional<QByteArray>("content of " + name));
        const std::optional<QByteArray> entry = platform::readWholeFile(info(base));
        ASSERT_TRUE(entry.has_value());
        // Compares whole lines, so a longer path that merely contains the expected one does not
        // pass.
        EXPECT_TRUE(entry->split('\n').contains(pathLine(path))) << entry->toStdString();
    }
    // Looks in the test's folder for the file named by the touch command inside the fifth name.
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("injected"))));
}

TEST_F(MoveTrash, MovesAFolderWithEverythingInIt)
{
    writeFile(QStringLiteral("album/inner/photo.jpg"), "jpeg");
    ASSERT_TRUE(BrenvoPath::moveTrashFileOrFolder(pathOf(QStringLiteral("album"))));
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("album"))));
    EXPECT_EQ(platform::readWholeFile(trashed(QStringLiteral("album/inner/photo.jpg"))),
              std::optional<QByteArray>("jpeg"));
}

TEST_F(MoveTrash, KeepsTwoItemsOfTheSameName)
{
    const QString first = writeFile(QStringLiteral("one/notes.txt"), "first");
    const QString second = writeFile(QStringLiteral("two/notes.txt"), "second");
    ASSERT_TRUE(BrenvoPath::moveTrashFileOrFolder(first));
    ASSERT_TRUE(BrenvoPath::moveTrashFileOrFolder(second));

    // Both items are called notes.txt, so one needs a new name. The test takes whatever names it
    // finds and does not depend on how they are chosen.
    const QStringList files = entries(trashHome.trash() + QStringLiteral("/files"));
    ASSERT_EQ(files.size(), 2);
    QByteArrayList contents;
    QByteArrayList paths;
    for (const QString& file : files) {
        // An unreadable file counts as "?", as does an entry naming neither path, so that both
        // lists keep one element per item and stay comparable by position.
        contents.append(platform::readWholeFile(trashed(file)).value_or("?"));
        const QByteArrayList lines = platform::readWholeFile(info(file)).value_or("").split('\n');
        paths.append(lines.contains(pathLine(first)) ? "first" : (lines.contains(pathLine(second)) ? "second" : "?"));
    }
    EXPECT_EQ(contents, paths);  // each entry names the path its own content came from
    // Needed beside the comparison above, which two lists of "?" or two copies of the same item
    // would also pass.
    EXPECT_TRUE(contents.contains("first") && contents.contains("second"));
}

TEST_F(MoveTrash, RefusesWhatItCannotOrMustNotMove)
{
    const QString kept = writeFile(QStringLiteral("kept.txt"), "kept");
    // Puts one item into the Trash first, so that the paths below that lead into it name something
    // real.
    ASSERT_TRUE(BrenvoPath::moveTrashFileOrFolder(writeFile(QStringLiteral("once.txt"), "once")));
    const QStringList trashBefore = entries(trashHome.trash() + QStringLiteral("/files"));
    const QStringList infoBefore = entries(trashHome.trash() + QStringLiteral("/info"));
    // A link outside the Trash that leads into it: the path looks harmless, but the item behind it
    // is already trashed.
    const QString outsideLink = makeLink(QStringLiteral("trash-link"), trashHome.trash() + QStringLiteral("/files"));

    // Null, empty, relative and "~" paths, a missing file, a dangling link, a path with a NUL
    // inside, and then the Trash and what it holds. Cut off at the NUL, the seventh would name
    // kept.txt, whose content is checked afterwards.
    const QString subjects[] = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("kept.txt"),
        QStringLiteral("~/kept.txt"),
        pathOf(QStringLiteral("missing.txt")),
        makeLink(QStringLiteral("dangling"), pathOf(QStringLiteral("missing.txt"))),
        kept + QChar(u'\0') + QStringLiteral("x"),
        trashed(QStringLiteral("once.txt")),
        outsideLink + QStringLiteral("/once.txt"),
        // The same item by paths that are not tidy: the place they name is what counts.
        QFileInfo(trashHome.trash()).path() + QStringLiteral("/./Trash/files/once.txt"),
        QFileInfo(trashHome.trash()).path() + QStringLiteral("//Trash//files/once.txt"),
        trashHome.trash() + QStringLiteral("/info/../files/once.txt"),
        trashHome.trash(),
        trashHome.trash() + QStringLiteral("/info"),
    };
    for (const QString& subject : subjects) {
        SCOPED_TRACE(subject.toStdString());
        EXPECT_FALSE(BrenvoPath::moveTrashFileOrFolder(subject));
    }
    EXPECT_EQ(platform::readWholeFile(kept), std::optional<QByteArray>("kept"));
    // A refusal must leave neither a moved item nor an orphaned entry, so both folders are
    // compared with their earlier lists.
    EXPECT_EQ(entries(trashHome.trash() + QStringLiteral("/files")), trashBefore);
    EXPECT_EQ(entries(trashHome.trash() + QStringLiteral("/info")), infoBefore);
}

TEST_F(MoveTrash, UsesTheOwnTrashOfAnotherFileSystem)
{
    const QString mountPoint = makeFolder(QStringLiteral("mounted"));
    // GIO takes tmpfs for a system mount and trashes nothing on it; ramfs it treats as any disk.
    const testsupport::ScratchMount mount(mountPoint, nullptr, "ramfs");
    // Where the mount cannot be made the test is skipped with the reason, not failed.
    if (!mount.mounted())
        GTEST_SKIP() << mount.reason();
    // Written only after mounting, so that the file lies on the mounted file system and not in the
    // folder beneath it.
    const QString path = writeFile(QStringLiteral("mounted/sub/a b%\u65E5\u672C.txt"), "elsewhere");

    ASSERT_TRUE(BrenvoPath::moveTrashFileOrFolder(path));
    EXPECT_FALSE(QFile::exists(path));
    // The folder carries the user's number: for root, number 0, it is .Trash-0.
    const QString ownTrash = mountPoint + QStringLiteral("/.Trash-") + QString::number(::getuid());
    EXPECT_EQ(platform::readWholeFile(ownTrash + QStringLiteral("/files/a b%\u65E5\u672C.txt")),
              std::optional<QByteArray>("elsewhere"));
    // On a file system's own Trash the path is written relative to that file system's top.
    const std::optional<QByteArray> entry =
        platform::readWholeFile(ownTrash + QStringLiteral("/info/a b%\u65E5\u672C.txt.trashinfo"));
    ASSERT_TRUE(entry.has_value());
    EXPECT_TRUE(entry->split('\n').contains("Path=sub/a%20b%25%E6%97%A5%E6%9C%AC.txt")) << entry->toStdString();
    // SetUp removed the home Trash, so a files folder there would mean the item had gone to the
    // wrong one.
    EXPECT_FALSE(QFile::exists(trashHome.trash() + QStringLiteral("/files")));
}

TEST_F(MoveTrash, LeavesAnItemWhoseFileSystemHasNoWritableTrash)
{
    const QString readOnlyPoint = makeFolder(QStringLiteral("read-only"));
    const testsupport::ScratchMount readOnly(readOnlyPoint, nullptr, "ramfs");
    if (!readOnly.mounted())
        GTEST_SKIP() << readOnly.reason();
    // The file has to be written before the file system turns read-only.
    const QString stuck = writeFile(QStringLiteral("read-only/stuck.txt"), "stuck");
    ASSERT_TRUE(readOnly.makeReadOnly());

    const QString temporaryPoint = makeFolder(QStringLiteral("tmpfs"));
    const testsupport::ScratchMount temporary(temporaryPoint, nullptr);
    // An assertion and not a skip: the first mount worked, so mounting is possible here.
    ASSERT_TRUE(temporary.mounted()) << temporary.reason();
    const QString refused = writeFile(QStringLiteral("tmpfs/refused.txt"), "refused");

    for (const QString& path : {stuck, refused}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(BrenvoPath::moveTrashFileOrFolder(path));
        EXPECT_TRUE(QFile::exists(path));
    }
    EXPECT_EQ(platform::readWholeFile(stuck), std::optional<QByteArray>("stuck"));
    EXPECT_EQ(platform::readWholeFile(refused), std::optional<QByteArray>("refused"));
}

// Runs the script directly, without BrenvoPath, with the file given both bare and in parentheses.
TEST_F(MoveTrash, TheFinderScriptDeletesInBothForms)
{
    const QString first = writeFile(QStringLiteral("first.txt"));
    const QString second = writeFile(QStringLiteral("second.txt"));
    // Both paths go into one arg call, which replaces the markers in a single pass. With two
    // chained calls, a "%2" inside the first path would be replaced as well.
    const QString script =
        QStringLiteral("tell application \"Finder\"\ndelete POSIX file %1\ndelete (POSIX file %2)\nend tell\n")
            .arg(platform::script::quoteForScript(first), platform::script::quoteForScript(second));
    const platform::script::ScriptRun run = platform::script::runScript(script);
    EXPECT_TRUE(run.status.ok()) << run.status.message.toStdString();
    EXPECT_TRUE(run.resultText.isNull());  // delete gives no result
    EXPECT_TRUE(QFile::exists(trashed(QStringLiteral("first.txt"))));
    EXPECT_TRUE(QFile::exists(trashed(QStringLiteral("second.txt"))));

    // The first file is in the Trash by now, so deleting its old path must fail, with a message
    // that names the delete command.
    const platform::script::ScriptRun missing = platform::script::runScript(
        QStringLiteral("tell application \"Finder\" to delete POSIX file ") + platform::script::quoteForScript(first));
    EXPECT_FALSE(missing.status.ok());
    EXPECT_TRUE(missing.status.message.contains(QStringLiteral("delete: "))) << missing.status.message.toStdString();
}

}  // namespace
