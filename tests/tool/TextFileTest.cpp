// Tests of whole text files: creation, append and overwrite with their failures and log line,
// reading, and every supported encoding both ways with the Japanese mapping pinned.
#include "platform/system/Log.h"
#include "platform/system/TextEncoding.h"
#include "support/ScratchMount.h"
#include "support/StepAsNobody.h"
#include "support/TemporaryFolder.h"
#include "support/Unwritable.h"
#include "tool/Tool.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::readWholeFile;
using testsupport::TemporaryFolderTest;

// The exact line that append and overwrite log when the file was opened but the text could not be
// written in full. Creation fails without it.
const QString writeErrorLine = QStringLiteral("書き込みエラー発生！！！");
constexpr quint64 utf8 = platform::utf8StringEncoding;

class TextFileTest : public TemporaryFolderTest {};

using testsupport::ScratchMount;

TEST(BasicFileAttributes, ThreeEntriesWithTheTimeOfEachCall)
{
    // The three clock readings enclose the two calls, so a date computed once and reused would
    // fall outside the second pair. The comparisons allow equality because neighbouring readings
    // can share a millisecond.
    const QDateTime before = QDateTime::currentDateTime();
    const QVariantMap first = Tool::basicFileAttributes();
    const QDateTime between = QDateTime::currentDateTime();
    const QVariantMap second = Tool::basicFileAttributes();
    const QDateTime after = QDateTime::currentDateTime();

    // QVariantMap keeps its keys sorted, so the list can be compared in alphabetical order.
    EXPECT_EQ(first.keys(), (QStringList{"NSFileGroupOwnerAccountName", "NSFileModificationDate", "NSFileOwnerAccountName"}));
    EXPECT_EQ(first.value("NSFileOwnerAccountName").toString(), QStringLiteral("owner"));
    EXPECT_EQ(first.value("NSFileGroupOwnerAccountName").toString(), QStringLiteral("group"));
    const QDateTime firstDate = first.value("NSFileModificationDate").toDateTime();
    const QDateTime secondDate = second.value("NSFileModificationDate").toDateTime();
    EXPECT_TRUE(before <= firstDate && firstDate <= between);
    EXPECT_TRUE(between <= secondDate && secondDate <= after);
}

// Nothing applies the attribute set's "owner" and "group": a new text file belongs to whoever
// wrote it, root's to root and the one written in the step run as nobody to nobody.
TEST_F(TextFileTest, CreatedFilesBelongToTheUserAndGroupThatWroteThem)
{
    // The body serves two processes. The one started by runStepAsNobody finds the target path as
    // its step argument, writes the file and returns, so it does not start a further step.
    if (const QString step = testsupport::stepArgument(); !step.isNull()) {
        EXPECT_TRUE(Tool::createTextFileWithPath(step, QStringLiteral("theirs"), utf8));
        return;
    }
    const QString own = pathOf("own.txt");
    ASSERT_TRUE(Tool::createTextFileWithPath(own, QStringLiteral("own"), utf8));
    EXPECT_EQ(testsupport::ownerOf(own), (testsupport::ItemOwner{::geteuid(), ::getegid()}));

    const QString shared = pathOf("shared");
    ASSERT_TRUE(QDir().mkdir(shared));
    // The user nobody must be able to pass through the test's root folder and create a file in
    // "shared". chmod sets these modes exactly, whereas the mode a new folder gets is cut down by
    // the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    const QString theirs = shared + QStringLiteral("/theirs.txt");
    const testsupport::StepRun step = testsupport::runStepAsNobody(theirs);
    if (!step.skipReason.isEmpty())
        GTEST_SKIP() << step.skipReason.toStdString();
    // An EXPECT that fails in the other process shows up here only as its exit code, so its output
    // is added to the message.
    ASSERT_EQ(step.exitCode, 0) << step.output.toStdString();
    EXPECT_EQ(readWholeFile(theirs), QByteArray("theirs"));
    EXPECT_EQ(testsupport::ownerOf(theirs), (testsupport::ItemOwner{step.user, step.group}));
}

TEST_F(TextFileTest, CreateWritesOrReplacesTheWholeFile)
{
    platform::LogCapture log;
    const QString path = pathOf("new.txt");
    // The second text is shorter than the first, so old bytes left at the end would show: "2nd"
    // written over "first text" must not read "2ndst text".
    EXPECT_TRUE(Tool::createTextFileWithPath(path, QStringLiteral("first text"), utf8));
    EXPECT_EQ(readWholeFile(path), QByteArray("first text"));
    EXPECT_TRUE(Tool::createTextFileWithPath(path, QStringLiteral("2nd"), utf8));
    EXPECT_EQ(readWholeFile(path), QByteArray("2nd"));
    // A null text counts as an empty one: the file is emptied, not left alone or removed.
    EXPECT_TRUE(Tool::createTextFileWithPath(path, QString(), utf8));
    EXPECT_EQ(readWholeFile(path), QByteArray());

    // A missing parent folder is not created, and a path that names a folder is refused. Both
    // failures are told by the result alone.
    EXPECT_FALSE(Tool::createTextFileWithPath(pathOf("no/such/folder.txt"), QStringLiteral("x"), utf8));
    EXPECT_FALSE(Tool::createTextFileWithPath(makeFolder(QStringLiteral("folder")), QStringLiteral("x"), utf8));
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(TextFileTest, AppendAndOverwriteOnAMissingFileCreateIt)
{
    EXPECT_TRUE(Tool::appendTextFileWithPath(pathOf("appended.txt"), QStringLiteral("abc"), utf8));
    EXPECT_EQ(readWholeFile(pathOf("appended.txt")), QByteArray("abc"));
    EXPECT_TRUE(Tool::overWriteTextFileWithPath(pathOf("overwritten.txt"), QStringLiteral("def"), utf8));
    EXPECT_EQ(readWholeFile(pathOf("overwritten.txt")), QByteArray("def"));
    EXPECT_FALSE(Tool::appendTextFileWithPath(pathOf("missing/a.txt"), QStringLiteral("abc"), utf8));
}

TEST_F(TextFileTest, AppendAndOverwriteOfAnExistingFile)
{
    // Append and overwrite share one signature, so a row can carry the function to call along with
    // the text and the content expected afterwards.
    struct Row {
        const char* label;
        bool (*write)(const QString&, const QString&, quint64);
        const char* text;
        QByteArray expected;
    };
    const Row rows[] = {
        {"append", Tool::appendTextFileWithPath, "abcd", "0123456789abcd"},
        {"append nothing", Tool::appendTextFileWithPath, "", "0123456789"},
        // The file holds exactly the new text, no old bytes left beyond it.
        {"overwrite shorter", Tool::overWriteTextFileWithPath, "abcd", "abcd"},
        {"overwrite longer", Tool::overWriteTextFileWithPath, "abcdefghijkl", "abcdefghijkl"},
        {"overwrite with nothing", Tool::overWriteTextFileWithPath, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The ten starting bytes are written again for each row, so no row depends on what the one
        // before it left.
        const QString path = writeFile(QStringLiteral("existing.txt"), "0123456789");
        platform::LogCapture log;
        EXPECT_TRUE(row.write(path, QString::fromUtf8(row.text), utf8));
        EXPECT_EQ(readWholeFile(path), row.expected);
        EXPECT_TRUE(log.messages().isEmpty());
    }
}

// ASCII text in little-endian code units of width bytes, as UTF-16LE or UTF-32LE store it.
QByteArray littleEndianUnits(const char* text, int width)
{
    // Each character becomes its own byte followed by width - 1 zero bytes: "ab" with width 2
    // gives 61 00 62 00. This holds for ASCII only, where the whole code fits in the lowest byte.
    QByteArray bytes;
    for (; *text != '\0'; ++text)
        bytes += *text + QByteArray(width - 1, '\0');
    return bytes;
}

// Only the start of the file holds the byte-order mark; a second one would read back as U+FEFF.
TEST_F(TextFileTest, AppendingInAMarkedEncodingAddsNoSecondMark)
{
    struct Row {
        const char* label;
        quint64 encoding;
        int width;
    };
    const Row rows[] = {{"UTF-16", platform::utf16StringEncoding, 2}, {"UTF-32", platform::utf32StringEncoding, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The mark is U+FEFF in one little-endian unit: FF FE for width 2, and FF FE 00 00 for
        // width 4.
        const QByteArray mark = "\xff\xfe" + QByteArray(row.width - 2, '\0');
        const QString path = pathOf(QStringLiteral("marked.txt"));
        // The second row uses the same path, and its first append must find no file; otherwise it
        // would add to the UTF-16 text of the row before.
        QFile::remove(path);
        ASSERT_TRUE(Tool::appendTextFileWithPath(path, QStringLiteral("a"), row.encoding));
        ASSERT_TRUE(Tool::appendTextFileWithPath(path, QStringLiteral("bc"), row.encoding));
        // The two appends must together look like one write of "abc": a single mark, then the
        // units without a gap. Reading drops the mark again.
        EXPECT_EQ(readWholeFile(path), mark + littleEndianUnits("abc", row.width));
        EXPECT_EQ(Tool::readTextFileWithPath(path, row.encoding), QStringLiteral("abc"));

        // An existing empty file has no mark yet, and overwriting starts the file afresh.
        const QString empty = writeFile(QStringLiteral("empty.txt"));
        ASSERT_TRUE(Tool::appendTextFileWithPath(empty, QStringLiteral("d"), row.encoding));
        EXPECT_EQ(readWholeFile(empty), mark + littleEndianUnits("d", row.width));
        ASSERT_TRUE(Tool::overWriteTextFileWithPath(path, QStringLiteral("e"), row.encoding));
        EXPECT_EQ(readWholeFile(path), mark + littleEndianUnits("e", row.width));
    }
}

TEST_F(TextFileTest, ItemThatCannotBeOpenedForWritingGivesFalseWithoutALogLine)
{
    const QString folder = makeFolder(QStringLiteral("folder"));
    platform::LogCapture log;
    // The failure comes at the opening, before any text is written, and that case logs nothing.
    // Compare the full device, which opens and then fails with the log line.
    EXPECT_FALSE(Tool::appendTextFileWithPath(folder, QStringLiteral("x"), utf8));
    EXPECT_FALSE(Tool::overWriteTextFileWithPath(folder, QStringLiteral("x"), utf8));
    EXPECT_TRUE(log.messages().isEmpty());
}

// A named pipe passes for a file, and opening one with nobody at the other end would block.
TEST_F(TextFileTest, NamedPipeWithoutAPartnerNeitherBlocksNorTakesText)
{
    const QString pipe = pathOf("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    platform::LogCapture log;
    EXPECT_FALSE(Tool::appendTextFileWithPath(pipe, QStringLiteral("x"), utf8));
    EXPECT_FALSE(Tool::overWriteTextFileWithPath(pipe, QStringLiteral("x"), utf8));
    EXPECT_FALSE(Tool::createTextFileWithPath(pipe, QStringLiteral("x"), utf8));
    EXPECT_TRUE(log.messages().isEmpty());
    // Reading a pipe without a writer gives an empty text, not null, so it differs from the result
    // for a missing file or a folder.
    const QString read = Tool::readUTF8TextFileWithPath(pipe);
    EXPECT_FALSE(read.isNull());
    EXPECT_TRUE(read.isEmpty());
}

TEST_F(TextFileTest, ReadOnlyFileSystemRefusesEveryWriteWithoutALogLine)
{
    const QString mountPoint = makeFolder(QStringLiteral("mounted"));
    ScratchMount scratch(mountPoint, "size=64k");
    if (!scratch.mounted())
        GTEST_SKIP() << scratch.reason();
    const QString path = mountPoint + QStringLiteral("/kept.txt");
    // The file has to be made while the mount is still writable, so that the calls below meet an
    // existing file as well as a new name.
    ASSERT_TRUE(Tool::createTextFileWithPath(path, QStringLiteral("kept"), utf8));
    ASSERT_TRUE(scratch.makeReadOnly());

    platform::LogCapture log;
    EXPECT_FALSE(Tool::appendTextFileWithPath(path, QStringLiteral("x"), utf8));
    EXPECT_FALSE(Tool::overWriteTextFileWithPath(path, QStringLiteral("x"), utf8));
    EXPECT_FALSE(Tool::createTextFileWithPath(path, QStringLiteral("x"), utf8));
    EXPECT_FALSE(Tool::createTextFileWithPath(mountPoint + QStringLiteral("/new.txt"), QStringLiteral("x"), utf8));
    EXPECT_TRUE(log.messages().isEmpty());
    EXPECT_EQ(readWholeFile(path), QByteArray("kept"));
}

TEST_F(TextFileTest, FullDeviceFailsAppendAndOverwriteWithTheLogLine)
{
    // /dev/full opens for writing like an ordinary file and then fails the write with "no space
    // left". That reaches the failure after the opening, which is the one that logs.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not writable here";
    for (auto write : {Tool::appendTextFileWithPath, Tool::overWriteTextFileWithPath}) {
        platform::LogCapture log;
        EXPECT_FALSE(write(QStringLiteral("/dev/full"), QStringLiteral("text"), utf8));
        EXPECT_EQ(log.messages(), QStringList{writeErrorLine});
    }
}

TEST_F(TextFileTest, FullFileSystemFailsTheWriteAndKeepsWhatWasWritten)
{
    const QString mountPoint = makeFolder(QStringLiteral("mounted"));
    // The file system holds 16 KiB, so the 64 KiB text below cannot fit, while the short text
    // before it does.
    ScratchMount scratch(mountPoint, "size=16k");
    if (!scratch.mounted())
        GTEST_SKIP() << scratch.reason();
    const QString path = mountPoint + QStringLiteral("/log.txt");
    ASSERT_TRUE(Tool::createTextFileWithPath(path, QStringLiteral("start "), utf8));
    const QString tooMuch(64 * 1024, u'x');

    platform::LogCapture log;
    EXPECT_FALSE(Tool::appendTextFileWithPath(path, tooMuch, utf8));
    EXPECT_EQ(log.messages(), QStringList{writeErrorLine});
    const std::optional<QByteArray> kept = readWholeFile(path);
    ASSERT_TRUE(kept);
    // A failed append does not roll back: the old "start " is still there, followed by as much of
    // the new text as found room.
    EXPECT_TRUE(kept->startsWith("start xxx"));
    // The 6 is the length of "start ". A complete append would have made 6 + 65536 bytes, so
    // anything below that shows a partial write.
    EXPECT_LT(kept->size(), 6 + tooMuch.size());

    EXPECT_FALSE(Tool::overWriteTextFileWithPath(path, tooMuch, utf8));
    EXPECT_EQ(log.messages(), (QStringList{writeErrorLine, writeErrorLine}));
    // Creation reports the same failure by its result alone, and loses nothing: a new file is
    // taken away again, an existing one keeps its old content, and nothing is left beside them.
    const std::optional<QByteArray> before = readWholeFile(path);
    EXPECT_FALSE(Tool::createTextFileWithPath(mountPoint + QStringLiteral("/new.txt"), tooMuch, utf8));
    EXPECT_FALSE(Tool::createTextFileWithPath(path, tooMuch, utf8));
    // Still the two lines from append and overwrite, so neither failed creation added one.
    EXPECT_EQ(log.messages().size(), 2);
    EXPECT_EQ(readWholeFile(path), before);
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(mountPoint).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("log.txt")});
}

// Without a free inode no replacement can be made beside the file; writing in place instead would
// cut the old content off before finding that the new one does not fit either.
TEST_F(TextFileTest, CreatingOverAFileOnAFullFileSystemWithoutFreeInodesKeepsTheOldContent)
{
    const QString mountPoint = makeFolder(QStringLiteral("mounted"));
    ScratchMount scratch(mountPoint, "size=16k,nr_inodes=2");  // the root folder and one file
    if (!scratch.mounted())
        GTEST_SKIP() << scratch.reason();
    const QString path = mountPoint + QStringLiteral("/kept.txt");
    ASSERT_TRUE(Tool::createTextFileWithPath(path, QStringLiteral("old content"), utf8));
    // Checks the setting itself: not even an empty file can be added, so no inode is free. Without
    // this the test could pass by way of an ordinary replacement.
    ASSERT_FALSE(Tool::createTextFileWithPath(mountPoint + QStringLiteral("/other.txt"), QString(), utf8));

    EXPECT_FALSE(Tool::createTextFileWithPath(path, QString(64 * 1024, u'x'), utf8));
    EXPECT_EQ(readWholeFile(path), QByteArray("old content"));
    EXPECT_EQ(QDir(mountPoint).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("kept.txt")});
}

TEST_F(TextFileTest, CreatingOverAFileKeepsItsPermissionsAndLinks)
{
    const QString target = writeFile(QStringLiteral("target.txt"), "old content");
    // The mode 0640 is one that a newly made file would be unlikely to get by default, so a
    // replacement that did not copy the permissions would show.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    const QString link = makeLink(QStringLiteral("link.txt"), target);

    // The call goes through the link. The link must stay a link and its target must take the new
    // text; replacing the name itself would leave a plain file there and the old content in the
    // target.
    EXPECT_TRUE(Tool::createTextFileWithPath(link, QStringLiteral("new"), utf8));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readWholeFile(target), QByteArray("new"));
    // Qt reports the rights of the owner and, separately, those of the current user. The owner
    // runs this test, so the User flags appear although setPermissions was not given them.
    EXPECT_EQ(QFile::permissions(target),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser |
                  QFileDevice::ReadGroup);
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("link.txt"), QStringLiteral("target.txt")}));
}

// While it lives, the process acts as the user nobody; root gets its identity back afterwards.
class ScopedEffectiveNobody {
public:
    // The group has to change first: once the effective user is no longer root, the process may
    // not take another group. If either call fails, active() gives false.
    ScopedEffectiveNobody() { active_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0; }
    ~ScopedEffectiveNobody()
    {
        // The reverse of the constructor's order: the user goes back to root first, which brings
        // back the right to reset the group. Only the effective ids were changed, so root can
        // still be regained.
        [[maybe_unused]] const int user = ::seteuid(0);
        [[maybe_unused]] const int group = ::setegid(0);
    }
    ScopedEffectiveNobody(const ScopedEffectiveNobody&) = delete;
    ScopedEffectiveNobody& operator=(const ScopedEffectiveNobody&) = delete;

    // Tests must check this before they rely on the changed identity; otherwise they could run as
    // root and prove nothing.
    [[nodiscard]] bool active() const { return active_; }

private:
    static constexpr uid_t kNobody = 65534;
    bool active_ = false;
};

// A file that another user owns and lets everyone write: a replacement could neither keep its
// owner nor, in a folder with the sticky bit such as /tmp, take its name.
TEST_F(TextFileTest, CreatingOverAnotherUsersWritableFileWritesItAndKeepsItsOwner)
{
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "needs root to act as another user";
    const QString shared = makeFolder(QStringLiteral("shared"));
    const QString path = writeFile(QStringLiteral("shared/notes.txt"), "old");
    // The modes let nobody through the root folder, make "shared" writable by everyone with the
    // sticky bit set, and open the file to all. In such a folder nobody may create files but may
    // not rename over or remove one that root owns.
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    {
        // The block gives root its identity back before the checks, which then read the file and
        // its status as root.
        ScopedEffectiveNobody nobody;
        ASSERT_TRUE(nobody.active());
        EXPECT_TRUE(Tool::createTextFileWithPath(path, QStringLiteral("new"), utf8));
    }
    EXPECT_EQ(readWholeFile(path), QByteArray("new"));
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The owner is still root although nobody wrote the text, which shows that the content was
    // changed in place.
    EXPECT_EQ(info.st_uid, 0u);
    // The mask 07777 drops the file type bits, which st_mode holds together with the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("notes.txt")});
}

// A replacement would take one name only and leave the other names with the old content.
TEST_F(TextFileTest, CreatingOverAFileWithSeveralNamesChangesItUnderEveryName)
{
    const QString first = writeFile(QStringLiteral("first.txt"), "old content");
    const QString second = pathOf(QStringLiteral("second.txt"));
    // A hard link, not a symbolic one: both names lead to the same inode, and neither is the
    // original.
    ASSERT_EQ(::link(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()), 0);

    EXPECT_TRUE(Tool::createTextFileWithPath(second, QStringLiteral("new"), utf8));
    // The text was written under the second name, so reading it under the first shows that the two
    // still share one file.
    EXPECT_EQ(readWholeFile(first), QByteArray("new"));
    EXPECT_EQ(readWholeFile(second), QByteArray("new"));
}

TEST_F(TextFileTest, CreatingOverAFileThatMayNotBeWrittenLeavesIt)
{
    const QString path = writeFile(QStringLiteral("locked.txt"), "locked");
    // Makes the file unwritable until the end of the test, and the test is skipped where that
    // cannot be done. The folder stays writable, so a replacement made beside the file would
    // wrongly get past its protection.
    testsupport::ScopedUnwritable unwritable(path);
    if (!unwritable.ok())
        GTEST_SKIP() << unwritable.reason().toStdString();
    EXPECT_FALSE(Tool::createTextFileWithPath(path, QStringLiteral("new"), utf8));
    EXPECT_EQ(readWholeFile(path), QByteArray("locked"));
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("locked.txt")});
}

// A system call stops at U+0000: such a path would otherwise write or read the file before it.
TEST_F(TextFileTest, PathHoldingANulIsRefused)
{
    const QString kept = writeFile(QStringLiteral("kept.txt"), "kept");
    // QString keeps the NUL as an ordinary character, so the full path is "kept.txt", NUL, ".bak".
    // Cut at the NUL, it would name the existing file.
    const QString path = kept + QChar(u'\0') + QStringLiteral(".bak");
    platform::LogCapture log;
    EXPECT_FALSE(Tool::createTextFileWithPath(path, QStringLiteral("lost"), utf8));
    EXPECT_FALSE(Tool::appendTextFileWithPath(path, QStringLiteral("lost"), utf8));
    EXPECT_FALSE(Tool::overWriteTextFileWithPath(path, QStringLiteral("lost"), utf8));
    EXPECT_TRUE(Tool::readUTF8TextFileWithPath(path).isNull());
    EXPECT_EQ(readWholeFile(kept), QByteArray("kept"));
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(TextFileTest, ReadGivesNullForWhatCannotBeReadOrDecoded)
{
    // The byte C3 opens a two-byte UTF-8 sequence, and "(" cannot continue it, so the text is
    // invalid. The length 4 is given explicitly.
    const QString invalid = writeFile(QStringLiteral("invalid.txt"), QByteArray("ab\xc3(", 4));
    const QString empty = writeFile(QStringLiteral("empty.txt"));
    EXPECT_TRUE(Tool::readUTF8TextFileWithPath(invalid).isNull());
    EXPECT_TRUE(Tool::readUTF8TextFileWithPath(pathOf("missing.txt")).isNull());
    EXPECT_TRUE(Tool::readUTF8TextFileWithPath(makeFolder(QStringLiteral("folder"))).isNull());
    // An empty file is a successful read and gives an empty text, so callers can tell it from the
    // failures above, which give null.
    const QString nothing = Tool::readUTF8TextFileWithPath(empty);
    EXPECT_FALSE(nothing.isNull());
    EXPECT_TRUE(nothing.isEmpty());
    // The same four bytes are valid in ISO Latin 1, where C3 is a character by itself. The null
    // above thus comes from the decoding and not from the file.
    EXPECT_EQ(Tool::readTextFileWithPath(invalid, platform::isoLatin1StringEncoding), QStringLiteral("ab\u00c3("));
}

// One row pairs a text with its bytes in one encoding. The tests use it in both directions, for
// reading only, or for writing only, so a row need not survive a round trip unless its test asks
// for it.
struct EncodingRow {
    const char* label;
    quint64 encoding;
    QString text;
    QByteArray bytes;
};

const QString japanese = QStringLiteral("日本語のテキスト");

// Each text written in its encoding gives exactly these bytes, and the bytes read back give the text.
TEST_F(TextFileTest, EveryEncodingBothWays)
{
    // Bytes that contain zeros are given with their length, since a plain literal would end at the
    // first zero. Some literals are split, as in "\x42" "b", because a hex escape takes in all hex
    // digits that follow and would swallow the b.
    const EncodingRow rows[] = {
        {"ASCII", platform::asciiStringEncoding, "plain ~", "plain ~"},
        {"EUC-JP", platform::japaneseEucStringEncoding, japanese,
         "\xc6\xfc\xcb\xdc\xb8\xec\xa4\xce\xa5\xc6\xa5\xad\xa5\xb9\xa5\xc8"},
        {"UTF-8", utf8, japanese, japanese.toUtf8()},
        {"ISO Latin 1", platform::isoLatin1StringEncoding, "café", "caf\xe9"},
        {"Shift_JIS", platform::shiftJisStringEncoding, japanese,
         "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67"},
        {"ISO Latin 2", platform::isoLatin2StringEncoding, "łódź", "\xb3\xf3\x64\xbc"},
        {"UTF-16 with mark", platform::utf16StringEncoding, "aあ", QByteArray("\xff\xfe" "a\x00\x42\x30", 6)},
        {"CP1251", platform::windowsCP1251StringEncoding, "Жук", "\xc6\xf3\xea"},
        {"CP1252", platform::windowsCP1252StringEncoding, "€ß", "\x80\xdf"},
        {"CP1253", platform::windowsCP1253StringEncoding, "Ωμ", "\xd9\xec"},
        {"CP1254", platform::windowsCP1254StringEncoding, "ğş", "\xf0\xfe"},
        {"CP1250", platform::windowsCP1250StringEncoding, "řž", "\xf8\x9e"},
        {"ISO-2022-JP", platform::iso2022JpStringEncoding, "a日本b",
         "a\x1b\x24\x42\x46\x7c\x4b\x5c\x1b\x28\x42" "b"},
        {"ISO-2022-JP ends in ASCII", platform::iso2022JpStringEncoding, "日", "\x1b\x24\x42\x46\x7c\x1b\x28\x42"},
        {"Mac Roman", platform::macOSRomanStringEncoding, "é†", "\x8e\xa0"},
        {"UTF-16BE", platform::utf16BigEndianStringEncoding, "a😀", QByteArray("\x00" "a\xd8\x3d\xde\x00", 6)},
        {"UTF-16LE", platform::utf16LittleEndianStringEncoding, "a😀", QByteArray("a\x00\x3d\xd8\x00\xde", 6)},
        {"UTF-32 with mark", platform::utf32StringEncoding, "a", QByteArray("\xff\xfe\x00\x00" "a\x00\x00\x00", 8)},
        {"UTF-32BE", platform::utf32BigEndianStringEncoding, "😀", QByteArray("\x00\x01\xf6\x00", 4)},
        {"UTF-32LE", platform::utf32LittleEndianStringEncoding, "😀", QByteArray("\x00\xf6\x01\x00", 4)},
    };
    const QString path = pathOf("encoded.txt");
    for (const EncodingRow& row : rows) {
        SCOPED_TRACE(row.label);
        // The rows share one path, and creation replaces the whole content, so nothing of the
        // previous encoding remains. ASSERT stops at a failed write, as the checks after it would
        // only look at the old file.
        ASSERT_TRUE(Tool::createTextFileWithPath(path, row.text, row.encoding));
        EXPECT_EQ(readWholeFile(path), row.bytes);
        EXPECT_EQ(Tool::readTextFileWithPath(path, row.encoding), row.text);
    }
}

// The bytes on which Japanese converters disagree, read with the project's mapping.
TEST_F(TextFileTest, JapaneseMappingIsPinned)
{
    // The mapping depends on the encoding: the wave dash cell reads as U+FF5E in Shift_JIS and
    // EUC-JP but as U+301C in ISO-2022-JP, and the minus cell differs in the same way. Changing
    // the converter for one of them could break text that is compared across encodings.
    const EncodingRow rows[] = {
        {"Shift_JIS wave dash cell", platform::shiftJisStringEncoding, QStringLiteral("\uFF5E"), "\x81\x60"},
        {"Shift_JIS minus cell", platform::shiftJisStringEncoding, QStringLiteral("\uFF0D"), "\x81\x7c"},
        {"Shift_JIS NEC circled one", platform::shiftJisStringEncoding, QStringLiteral("\u2460"), "\x87\x40"},
        {"Shift_JIS yen cell is a backslash", platform::shiftJisStringEncoding, "\\", "\x5c"},
        {"EUC-JP wave dash cell", platform::japaneseEucStringEncoding, QStringLiteral("\uFF5E"), "\xa1\xc1"},
        {"EUC-JP minus cell", platform::japaneseEucStringEncoding, QStringLiteral("\uFF0D"), "\xa1\xdd"},
        {"EUC-JP NEC circled one", platform::japaneseEucStringEncoding, QStringLiteral("\u2460"), "\xad\xa1"},
        {"ISO-2022-JP wave dash cell", platform::iso2022JpStringEncoding, QStringLiteral("\u301C"),
         "\x1b\x24\x42\x21\x41\x1b\x28\x42"},
        {"ISO-2022-JP minus cell", platform::iso2022JpStringEncoding, QStringLiteral("\u2212"), "\x1b\x24\x42\x21\x5d\x1b\x28\x42"},
    };
    const QString path = pathOf("pinned.txt");
    for (const EncodingRow& row : rows) {
        SCOPED_TRACE(row.label);
        // The bytes are put in the file directly and not through Tool, so an error in writing
        // cannot hide the same error in reading.
        writeFile(QStringLiteral("pinned.txt"), row.bytes);
        EXPECT_EQ(Tool::readTextFileWithPath(path, row.encoding), row.text);
    }
}

// Writing takes either form of the disputed characters, so no Japanese text loses them.
TEST_F(TextFileTest, BothFormsOfTheDisputedCharactersAreWritten)
{
    // Two characters share one cell, so U+301C and U+FF5E both become 81 60 in Shift_JIS. Reading
    // gives back only one of the two forms, which is why this test checks the bytes alone.
    const EncodingRow rows[] = {
        {"Shift_JIS", platform::shiftJisStringEncoding, QStringLiteral("\u301C\uFF5E\u2212\uFF0D"), "\x81\x60\x81\x60\x81\x7c\x81\x7c"},
        {"EUC-JP", platform::japaneseEucStringEncoding, QStringLiteral("\u301C\uFF5E\u2212\uFF0D"), "\xa1\xc1\xa1\xc1\xa1\xdd\xa1\xdd"},
        {"ISO-2022-JP", platform::iso2022JpStringEncoding, QStringLiteral("\u301C\uFF5E\uFF0D\u2225\uFFE0\uFFE1\uFFE2"),
         "\x1b\x24\x42\x21\x41\x21\x41\x21\x5d\x21\x42\x21\x71\x21\x72\x22\x4c\x1b\x28\x42"},
    };
    const QString path = pathOf("forms.txt");
    for (const EncodingRow& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_TRUE(Tool::createTextFileWithPath(path, row.text, row.encoding));
        EXPECT_EQ(readWholeFile(path), row.bytes);
    }
}

// Each character the encoding cannot hold is written as one "?", and the bytes read back as the
// text with that "?" in its place.
TEST_F(TextFileTest, UnencodableCharactersBecomeQuestionMarks)
{
    struct LossyRow {
        const char* label;
        quint64 encoding;
        QString text;
        QByteArray bytes;
        QString readBack;
    };
    // The emoji is two UTF-16 units but must give one "?", not two. In ISO-2022-JP the "?" is an
    // ASCII byte, so the text has to switch back to ASCII before it and into the Japanese set
    // again after it; left in the Japanese state, the byte would be taken as half of a character.
    const LossyRow rows[] = {
        {"ASCII", platform::asciiStringEncoding, "a€漢b", "a??b", "a??b"},
        {"ISO Latin 1", platform::isoLatin1StringEncoding, "é漢", "\xe9?", "é?"},
        {"Shift_JIS, a pair is one character", platform::shiftJisStringEncoding, "あ😀", "\x82\xa0?", "あ?"},
        {"ISO-2022-JP leaves the JIS state for it", platform::iso2022JpStringEncoding, "日€本",
         "\x1b\x24\x42\x46\x7c\x1b\x28\x42?\x1b\x24\x42\x4b\x5c\x1b\x28\x42", "日?本"},
        {"UTF-8, an unpaired surrogate", utf8, QString::fromUtf16(u"a\xD800" "b"), "a?b", "a?b"},
        // Written as itself, the escape character would switch the character set: "\x1b$B$\"" would
        // read back as "あ", and "a\x1b" "b" would not read back at all.
        {"ISO-2022-JP, an escape that names a character set", platform::iso2022JpStringEncoding, "\x1b$B$\"", "?$B$\"",
         "?$B$\""},
        {"ISO-2022-JP, a lone escape", platform::iso2022JpStringEncoding, "a\x1b" "b", "a?b", "a?b"},
        {"ISO-2022-JP, an escape inside Japanese", platform::iso2022JpStringEncoding, "日\x1b(B本",
         "\x1b\x24\x42\x46\x7c\x1b\x28\x42?(B\x1b\x24\x42\x4b\x5c\x1b\x28\x42", "日?(B本"},
    };
    const QString path = pathOf("lossy.txt");
    for (const LossyRow& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_TRUE(Tool::createTextFileWithPath(path, row.text, row.encoding));
        EXPECT_EQ(readWholeFile(path), row.bytes);
        EXPECT_EQ(Tool::readTextFileWithPath(path, row.encoding), row.readBack);
    }
}

TEST_F(TextFileTest, BytesInvalidInTheEncodingReadAsNull)
{
    // These rows carry bytes only, because the one result expected from them is null.
    struct Row {
        const char* label;
        quint64 encoding;
        QByteArray bytes;
    };
    // One bad sequence spoils the whole text: "a" followed by a bad byte gives null, not "a". The
    // rows cover bytes without a meaning, sequences cut short, an unpaired surrogate and a code
    // beyond U+10FFFF.
    const Row rows[] = {
        {"ASCII high byte", platform::asciiStringEncoding, "a\x80"},
        {"Shift_JIS cut short", platform::shiftJisStringEncoding, "\x82\xa0\x82"},
        {"Shift_JIS bad trail byte", platform::shiftJisStringEncoding, "\x82\x20"},
        {"EUC-JP lone lead byte", platform::japaneseEucStringEncoding, "\xa4"},
        {"ISO-2022-JP eight-bit byte", platform::iso2022JpStringEncoding, "a\xa4\xa2"},
        {"CP1252 unassigned", platform::windowsCP1252StringEncoding, "\x81"},
        {"UTF-16BE odd length", platform::utf16BigEndianStringEncoding, QByteArray("\x00" "a\x00", 3)},
        {"UTF-16LE unpaired surrogate", platform::utf16LittleEndianStringEncoding, QByteArray("\x00\xd8" "a\x00", 4)},
        {"UTF-32BE beyond Unicode", platform::utf32BigEndianStringEncoding, QByteArray("\x00\x11\x00\x00", 4)},
    };
    const QString path = pathOf("invalid.txt");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Tool could not write such bytes from a text, so they are placed in the file directly.
        writeFile(QStringLiteral("invalid.txt"), row.bytes);
        EXPECT_TRUE(Tool::readTextFileWithPath(path, row.encoding).isNull());
    }
}

TEST_F(TextFileTest, UnsupportedEncodingNumberWritesNothingAndReadsNull)
{
    const QString existing = writeFile(QStringLiteral("existing.txt"), "0123");
    // The braces give the four numbers the type quint64, which the functions take. None of them
    // may fall back to a default encoding.
    for (quint64 encoding : {quint64{0}, quint64{2}, quint64{7}, quint64{999}}) {
        SCOPED_TRACE(encoding);
        EXPECT_FALSE(Tool::createTextFileWithPath(pathOf("new.txt"), QStringLiteral("x"), encoding));
        EXPECT_FALSE(Tool::appendTextFileWithPath(pathOf("new.txt"), QStringLiteral("x"), encoding));
        // An overwrite normally discards the old content, so the refusal must leave the file
        // uncut; the bytes are checked after the loop.
        EXPECT_FALSE(Tool::overWriteTextFileWithPath(existing, QStringLiteral("x"), encoding));
        EXPECT_TRUE(Tool::readTextFileWithPath(existing, encoding).isNull());
    }
    // Neither creating nor appending may leave an empty file behind when the encoding is refused.
    EXPECT_FALSE(QFile::exists(pathOf("new.txt")));
    EXPECT_EQ(readWholeFile(existing), QByteArray("0123"));
}

}  // namespace
