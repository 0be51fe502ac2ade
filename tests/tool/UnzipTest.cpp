// Tests of unpacking a ZIP archive in place: archives written by the tests, real files in a
// temporary folder, a full disk on a small tmpfs.
#include "tool/Tool+Ftp.h"

#include "platform/system/DirectoryWalk.h"
#include "platform/system/FileHandle.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Log.h"
#include "platform/system/Paths.h"
#include "platform/system/TextEncoding.h"
#include "support/ScratchMount.h"
#include "support/TemporaryFolder.h"
#include "support/Unwritable.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QFile>

#include <array>
#include <functional>
#include <ostream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ZipEntry;
using Kind = testsupport::ZipEntry::Kind;

ZipEntry file(const QByteArray& name, const QByteArray& data, quint32 permissions = 0644)
{
    ZipEntry entry;
    entry.name = name;
    entry.data = data;
    entry.permissions = permissions;
    return entry;
}

ZipEntry folder(const QByteArray& name)
{
    ZipEntry entry;
    entry.name = name;
    entry.kind = Kind::Folder;
    entry.permissions = 0755;
    return entry;
}

ZipEntry link(const QByteArray& name, const QByteArray& target)
{
    ZipEntry entry;
    entry.name = name;
    entry.data = target;
    entry.kind = Kind::Link;
    entry.permissions = 0777;
    return entry;
}

// Every entry below root, "sub/" for a folder and "l -> target" for a link, sorted.
QStringList treeOf(const QString& root)
{
    QStringList entries;
    (void)platform::walkTree(root, [&](const platform::WalkEntry& entry) {
        const QString path = platform::fromNativePath(QByteArray(entry.relativePath().data(), qsizetype(entry.relativePath().size())));
        if (entry.isLink()) {
            std::array<char, 4096> target{};
            const ssize_t length = ::readlink(platform::toNativePath(root + u'/' + path).constData(), target.data(), target.size());
            entries.append(path + QStringLiteral(" -> ") + QString::fromUtf8(target.data(), length));
        } else {
            entries.append(entry.kind() == platform::ItemKind::Folder ? path + u'/' : path);
        }
        return platform::WalkStep::Continue;
    });
    entries.sort();
    return entries;
}

QByteArray contentOf(const QString& path)
{
    return platform::readWholeFile(path).value_or("(unreadable)");
}

// How a test archive is laid out around its entries.
enum class Layout {
    AsWritten,
    LongComment,    // withLongComment: read header by header
    ProgramBefore,  // bytes put before it, as a self-extracting archive has: every offset is off
    Zip64End,       // ZIP64's end record gives the directory's place
};

// The archive with a comment so long that its end record lies further from the end of the file
// than a reader looks for it: libarchive then reads the local headers one after another.
QByteArray withLongComment(QByteArray archive)
{
    constexpr int commentLength = 20000;
    archive[archive.size() - 2] = static_cast<char>(commentLength & 0xFF);
    archive[archive.size() - 1] = static_cast<char>(commentLength >> 8);
    return archive + QByteArray(commentLength, 'c');
}

QByteArray archiveOf(const QList<ZipEntry>& entries, Layout layout)
{
    switch (layout) {
    case Layout::AsWritten:
        return testsupport::zipArchive(entries);
    case Layout::LongComment:
        return withLongComment(testsupport::zipArchive(entries));
    case Layout::ProgramBefore:
        return QByteArray(3000, '\x90') + testsupport::zipArchive(entries);
    case Layout::Zip64End:
        return testsupport::zipArchive(entries, testsupport::ZipEnd::Zip64);
    }
    return {};
}

class UnzipTest : public testsupport::TemporaryFolderTest {
protected:
    // Writes the archive into the folder "in", where it is to be unpacked.
    QString placeArchive(const QList<ZipEntry>& entries, const QString& name = QStringLiteral("archive.zip"))
    {
        return writeFile(QStringLiteral("in/") + name, testsupport::zipArchive(entries));
    }

    // Unpacks and expects a refusal: false, one log line that names the archive, the archive
    // kept and the folder "in" holding nothing else.
    void expectRefused(const QString& archive, const QString& reasonPart)
    {
        platform::LogCapture log;
        EXPECT_FALSE(Tool::unzipAndDeleteWithPath(archive));
        ASSERT_EQ(log.messages().size(), 1);
        const QString line = log.messages().first();
        EXPECT_TRUE(line.startsWith(QStringLiteral("unzipAndDeleteWithPath: "))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral(" (") + archive + u')')) << line.toStdString();
        EXPECT_TRUE(line.contains(reasonPart)) << line.toStdString();
        EXPECT_EQ(treeOf(pathOf(QStringLiteral("in"))), QStringList{QStringLiteral("archive.zip")});
    }
};

TEST_F(UnzipTest, UnpacksFilesFoldersAndLinksBesideTheArchiveAndDeletesIt)
{
    ZipEntry readme = file("docs/readme.txt", QByteArray(100000, 'r'));
    readme.deflated = true;
    readme.modified = 1234567890;
    const QString archive = placeArchive({folder("docs"), readme, folder("empty"),
                                          file("run.sh", "#!/bin/sh\n", 04755), file("secret.txt", "s", 02600),
                                          link("docs/latest", "readme.txt"), link("docs/back", "../run.sh")});
    // "~" is expanded.
    testsupport::ScopedEnvironment home("HOME", root().toUtf8());
    platform::LogCapture log;
    ASSERT_TRUE(Tool::unzipAndDeleteWithPath(QStringLiteral("~/in/archive.zip")));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(archive));

    EXPECT_EQ(treeOf(pathOf(QStringLiteral("in"))),
              (QStringList{QStringLiteral("docs/"), QStringLiteral("docs/back -> ../run.sh"),
                           QStringLiteral("docs/latest -> readme.txt"), QStringLiteral("docs/readme.txt"),
                           QStringLiteral("empty/"), QStringLiteral("run.sh"), QStringLiteral("secret.txt")}));
    EXPECT_EQ(contentOf(pathOf(QStringLiteral("in/docs/readme.txt"))), readme.data);
    const auto attributes = [&](const char* name) { return platform::itemAttributes(pathOf(QString::fromLatin1(name))); };
    EXPECT_EQ(attributes("in/docs/readme.txt")->modificationDate.toSecsSinceEpoch(), 1234567890);
    EXPECT_EQ(attributes("in/run.sh")->permissions, 0755u) << "the set-user-id bit is dropped";
    EXPECT_EQ(attributes("in/secret.txt")->permissions, 0600u) << "the set-group-id bit is dropped";
}

struct EscapeCase {
    const char* what;
    QList<ZipEntry> entries;
};

void PrintTo(const EscapeCase& escape, std::ostream* out)
{
    *out << escape.what;
}

class UnzipEscapeTest : public UnzipTest, public ::testing::WithParamInterface<EscapeCase> {};

// Each archive starts with a harmless file, which must not be unpacked either.
TEST_P(UnzipEscapeTest, RefusesTheWholeArchive)
{
    makeFolder(QStringLiteral("outside"));
    QList<ZipEntry> entries{file("harmless.txt", "fine")};
    for (ZipEntry entry : GetParam().entries) {
        entry.name.replace("ROOT", platform::toNativePath(root()));
        entries.append(entry);
    }
    const QString archive = placeArchive(entries);
    expectRefused(archive, QStringLiteral("outside the folder"));
    EXPECT_TRUE(treeOf(pathOf(QStringLiteral("outside"))).isEmpty());
    EXPECT_EQ(treeOf(root()), (QStringList{QStringLiteral("in/"), QStringLiteral("in/archive.zip"), QStringLiteral("outside/")}));
}

INSTANTIATE_TEST_SUITE_P(Entries, UnzipEscapeTest, ::testing::Values(
    EscapeCase{"parent component", {file("../outside/evil.txt", "x")}},
    EscapeCase{"parent component further in", {file("sub/../../outside/evil.txt", "x")}},
    EscapeCase{"absolute path", {file("ROOT/outside/evil.txt", "x")}},
    EscapeCase{"drive letter with separator", {file("C:/evil.txt", "x")}},
    EscapeCase{"drive letter alone", {file("c:evil.txt", "x")}},
    EscapeCase{"backslash parent component", {file("..\\outside\\evil.txt", "x")}},
    EscapeCase{"backslash parent component further in", {file("sub\\..\\..\\outside\\evil.txt", "x")}},
    EscapeCase{"leading backslash", {file("\\evil.txt", "x")}},
    EscapeCase{"link to a parent folder", {link("escape", "../outside")}},
    EscapeCase{"link to an absolute path", {link("escape", "/etc")}},
    EscapeCase{"link climbing too far from a sub-folder", {link("sub/escape", "../../outside")}},
    EscapeCase{"link climbing after a name", {link("sub/l", ".."), link("escape", "sub/l/../outside")}},
    EscapeCase{"link with backslashes", {link("escape", "..\\outside")}},
    EscapeCase{"file written through an outside link", {link("escape", "../outside"), file("escape/evil.txt", "x")}}));

TEST_F(UnzipTest, ReadsNamesByTheUtf8FlagAndOtherwiseAsCodePage932)
{
    const QString japanese = QStringLiteral("日本語フォルダ/ファイル①～.txt");
    ZipEntry flagged = file(QStringLiteral("ユニコード名.txt").toUtf8(), "utf8");
    flagged.utf8Flag = true;
    const QList<ZipEntry> entries{
        file(*platform::encodeText(japanese, platform::shiftJisStringEncoding), "cp932"),
        flagged,
        // Valid UTF-8 ("café"), but without the flag the bytes are code page 932: "cafﾃｩ".
        file("caf\xC3\xA9.txt", "not flagged"),
        // Not valid in code page 932 (a lead byte before a blank): the bytes as they are.
        file("bad\x81 name.txt", "raw"),
        // The second byte of "ソ" in code page 932 is "\", which must not split the name.
        link(*platform::encodeText(QStringLiteral("ソフト"), platform::shiftJisStringEncoding),
             *platform::encodeText(QStringLiteral("日本語フォルダ"), platform::shiftJisStringEncoding)),
    };
    placeArchive(entries);
    ASSERT_TRUE(Tool::unzipAndDeleteWithPath(pathOf(QStringLiteral("in/archive.zip"))));
    const QString rawName = platform::fromNativePath("bad\x81 name.txt");
    EXPECT_EQ(treeOf(pathOf(QStringLiteral("in"))),
              (QStringList{rawName, QStringLiteral("cafﾃｩ.txt"), QStringLiteral("ソフト -> 日本語フォルダ"),
                           QStringLiteral("ユニコード名.txt"), QStringLiteral("日本語フォルダ/"), japanese}));
    EXPECT_EQ(contentOf(pathOf(QStringLiteral("in/") + japanese)), "cp932");
    EXPECT_EQ(contentOf(pathOf(QStringLiteral("in/") + rawName)), "raw");
    // QTemporaryDir cannot remove a name that is not UTF-8.
    EXPECT_TRUE(platform::removeTree(pathOf(QStringLiteral("in/") + rawName)));
}

TEST_F(UnzipTest, DamagedOrForeignFilesAreKeptAndNothingIsUnpacked)
{
    ZipEntry big = file("big.txt", QByteArray(50000, 'b'));
    const QByteArray good = testsupport::zipArchive({file("first.txt", "first"), big});
    QByteArray badCrc = good;
    badCrc[badCrc.indexOf("bbbb") + 10] = 'X';
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"a data byte changed", badCrc},
        {"cut short", good.left(good.size() / 2)},
        {"plain text", "this is not an archive\n"},
        {"empty file", {}},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.what);
        const QString archive = writeFile(QStringLiteral("in/archive.zip"), damaged.bytes);
        expectRefused(archive, QString());
        EXPECT_EQ(contentOf(archive), damaged.bytes);
    }
}

TEST_F(UnzipTest, EncryptedEntriesRefuseTheArchive)
{
    ZipEntry secret = file("secret.txt", "cipher text");
    secret.encryptedFlag = true;
    expectRefused(placeArchive({file("plain.txt", "plain"), secret}), QStringLiteral("encrypted"));
}

// libarchive would hand these names over cut short at the NUL, "abc\0def" as "abc": the stored
// bytes of both records are checked, whether the archive is read through its central directory
// or header by header.
TEST_F(UnzipTest, ANulByteInAnEntryNameRefusesTheArchive)
{
    const QByteArray nulName("abc\0def", 7);
    ZipEntry onlyLocal = file("abcXdef", "x");
    onlyLocal.localName = nulName;
    ZipEntry onlyInDirectory = file(nulName, "x");
    onlyInDirectory.localName = "abcXdef";
    const struct {
        const char* what;
        ZipEntry entry;
        Layout layout;
    } cases[] = {
        {"in both records", file(nulName, "x"), Layout::AsWritten},
        {"before a climb", file(QByteArray("ok\0\0\0/../../e", 13), "x"), Layout::AsWritten},
        {"in a folder's name", folder(QByteArray("sub\0dir", 7)), Layout::AsWritten},
        {"in the local header only", onlyLocal, Layout::AsWritten},
        {"in the local header only, a program before the archive", onlyLocal, Layout::ProgramBefore},
        {"in the local header only, a ZIP64 end record", onlyLocal, Layout::Zip64End},
        {"in the central directory only", onlyInDirectory, Layout::AsWritten},
        {"read header by header", file(nulName, "x"), Layout::LongComment},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const QString path =
            writeFile(QStringLiteral("in/archive.zip"), archiveOf({file("harmless.txt", "fine"), each.entry}, each.layout));
        expectRefused(path, QStringLiteral("has a NUL byte in its name"));
        EXPECT_EQ(treeOf(root()), (QStringList{QStringLiteral("in/"), QStringLiteral("in/archive.zip")}));
    }
    // The log line shows where the NUL was.
    writeFile(QStringLiteral("in/archive.zip"), testsupport::zipArchive({file(nulName, "x")}));
    expectRefused(pathOf(QStringLiteral("in/archive.zip")), QStringLiteral("entry abc\\0def has"));
}

// Read header by header, an archive unpacks as long as each entry's length stands before its
// data; through the central directory, a length after the data is fine too, and so are bytes
// before the archive and a ZIP64 end record.
TEST_F(UnzipTest, EachLayoutUnpacksWhereItsEntriesCanBeFollowed)
{
    ZipEntry streamed = file("b.txt", QByteArray(5000, 's'));
    streamed.deflated = true;
    streamed.dataDescriptor = true;
    ZipEntry deflated = streamed;
    deflated.dataDescriptor = false;
    const QStringList unpacked{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("docs/"),
                               QStringLiteral("docs/c.txt")};
    const struct {
        const char* what;
        QByteArray bytes;
    } readable[] = {
        {"a length after the data, through the directory",
         testsupport::zipArchive({file("a.txt", "a"), streamed, folder("docs"), file("docs/c.txt", "c")})},
        {"lengths before the data, header by header",
         archiveOf({file("a.txt", "a"), deflated, folder("docs"), file("docs/c.txt", "c")}, Layout::LongComment)},
        {"a program before the archive",
         archiveOf({file("a.txt", "a"), streamed, folder("docs"), file("docs/c.txt", "c")}, Layout::ProgramBefore)},
        {"a ZIP64 end record",
         archiveOf({file("a.txt", "a"), streamed, folder("docs"), file("docs/c.txt", "c")}, Layout::Zip64End)},
    };
    for (const auto& each : readable) {
        SCOPED_TRACE(each.what);
        (void)platform::removeTree(pathOf(QStringLiteral("in")));
        writeFile(QStringLiteral("in/archive.zip"), each.bytes);
        ASSERT_TRUE(Tool::unzipAndDeleteWithPath(pathOf(QStringLiteral("in/archive.zip"))));
        EXPECT_EQ(treeOf(pathOf(QStringLiteral("in"))), unpacked);
        EXPECT_EQ(contentOf(pathOf(QStringLiteral("in/b.txt"))), streamed.data);
    }

    ASSERT_TRUE(platform::removeTree(pathOf(QStringLiteral("in"))));
    const QString archive = writeFile(QStringLiteral("in/archive.zip"),
                                      archiveOf({file("a.txt", "a"), streamed, file("c.txt", "c")}, Layout::LongComment));
    expectRefused(archive, QStringLiteral("entry b.txt stores its length after its data"));
}

TEST_F(UnzipTest, ReplacesFilesAndMergesFoldersOfTheSameName)
{
    writeFile(QStringLiteral("in/docs/old.txt"), "kept");
    writeFile(QStringLiteral("in/docs/readme.txt"), "old readme");
    writeFile(QStringLiteral("in/top.txt"), "old top");
    makeFolder(QStringLiteral("elsewhere"));
    makeLink(QStringLiteral("in/pointer"), pathOf(QStringLiteral("elsewhere")));
    placeArchive({folder("docs"), file("docs/readme.txt", "new readme"), file("top.txt", "new top"),
                  file("pointer", "a file in place of the link")});
    ASSERT_TRUE(Tool::unzipAndDeleteWithPath(pathOf(QStringLiteral("in/archive.zip"))));
    EXPECT_EQ(treeOf(pathOf(QStringLiteral("in"))),
              (QStringList{QStringLiteral("docs/"), QStringLiteral("docs/old.txt"), QStringLiteral("docs/readme.txt"),
                           QStringLiteral("pointer"), QStringLiteral("top.txt")}));
    EXPECT_EQ(contentOf(pathOf(QStringLiteral("in/docs/readme.txt"))), "new readme");
    EXPECT_EQ(contentOf(pathOf(QStringLiteral("in/docs/old.txt"))), "kept");
    EXPECT_EQ(contentOf(pathOf(QStringLiteral("in/top.txt"))), "new top");
    EXPECT_TRUE(treeOf(pathOf(QStringLiteral("elsewhere"))).isEmpty()) << "the link was followed";
}

TEST_F(UnzipTest, AClashOfKindsMovesNothing)
{
    makeFolder(QStringLiteral("elsewhere"));
    const struct {
        const char* what;
        std::function<void()> arrange;
        QStringList before;
    } cases[] = {
        {"a file where the archive has a folder", [&] { writeFile(QStringLiteral("in/docs"), "a file"); },
         {QStringLiteral("archive.zip"), QStringLiteral("docs")}},
        {"a folder where the archive has a file", [&] { makeFolder(QStringLiteral("in/top.txt")); },
         {QStringLiteral("archive.zip"), QStringLiteral("top.txt/")}},
        {"a link where the archive has a folder",
         [&] { makeLink(QStringLiteral("in/docs"), pathOf(QStringLiteral("elsewhere"))); },
         {QStringLiteral("archive.zip"), QStringLiteral("docs -> ") + pathOf(QStringLiteral("elsewhere"))}},
    };
    for (const auto& clash : cases) {
        SCOPED_TRACE(clash.what);
        (void)platform::removeTree(pathOf(QStringLiteral("in")));
        makeFolder(QStringLiteral("in"));
        clash.arrange();
        // "a.txt" sorts first, so the clash is met after it would have been moved.
        const QString archive = placeArchive({file("a.txt", "a"), folder("docs"), file("docs/readme.txt", "r"),
                                              file("top.txt", "t")});
        platform::LogCapture log;
        EXPECT_FALSE(Tool::unzipAndDeleteWithPath(archive));
        EXPECT_EQ(log.messages().size(), 1);
        EXPECT_EQ(treeOf(pathOf(QStringLiteral("in"))), clash.before);
        EXPECT_TRUE(treeOf(pathOf(QStringLiteral("elsewhere"))).isEmpty());
    }
}

TEST_F(UnzipTest, AMoveThatFailsMidwayIsUndone)
{
    writeFile(QStringLiteral("in/b.txt"), "old b");
    const QString locked = makeFolder(QStringLiteral("in/docs"));
    // Moved in name order: "a.txt" and "b.txt" go in before "docs" refuses its new entry.
    const QString archive = placeArchive({file("a.txt", "a"), file("b.txt", "new b"), folder("docs"),
                                          file("docs/readme.txt", "r")});
    const testsupport::ScopedUnwritable unwritable(locked);
    if (!unwritable.ok())
        GTEST_SKIP() << unwritable.reason().toStdString();
    platform::LogCapture log;
    EXPECT_FALSE(Tool::unzipAndDeleteWithPath(archive));
    EXPECT_EQ(log.messages().size(), 1);
    EXPECT_EQ(treeOf(pathOf(QStringLiteral("in"))),
              (QStringList{QStringLiteral("archive.zip"), QStringLiteral("b.txt"), QStringLiteral("docs/")}));
    EXPECT_EQ(contentOf(pathOf(QStringLiteral("in/b.txt"))), "old b");
}

TEST_F(UnzipTest, AnEntryNamedLikeTheArchiveTakesItsPlace)
{
    const QString archive = placeArchive({file("archive.zip", "the unpacked file")});
    ASSERT_TRUE(Tool::unzipAndDeleteWithPath(archive));
    EXPECT_EQ(contentOf(archive), "the unpacked file");
    EXPECT_EQ(treeOf(pathOf(QStringLiteral("in"))), QStringList{QStringLiteral("archive.zip")});
}

TEST_F(UnzipTest, AFullDiskFailsAndLeavesTheArchiveAndNoStaging)
{
    const testsupport::ScratchMount disk(makeFolder(QStringLiteral("small")), "size=1m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    // Four MiB of zeros deflate to a few KiB, so the archive fits and its content does not.
    ZipEntry zeros = file("zeros.bin", QByteArray(4 * 1024 * 1024, '\0'));
    zeros.deflated = true;
    const QByteArray bytes = testsupport::zipArchive({file("small.txt", "fits"), zeros});
    const QString archive = writeFile(QStringLiteral("small/archive.zip"), bytes);
    platform::LogCapture log;
    EXPECT_FALSE(Tool::unzipAndDeleteWithPath(archive));
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(treeOf(pathOf(QStringLiteral("small"))), QStringList{QStringLiteral("archive.zip")});
    EXPECT_EQ(contentOf(archive), bytes);
}

// An archive big enough to be shared out among several readers: 48 files in two folders, stored
// and deflated by turns, of sizes up to about 100 KiB, whose bytes say which file they are.
QList<ZipEntry> manyEntries()
{
    QList<ZipEntry> entries{folder("set-a"), folder("set-b")};
    entries.first().modified = 1000000000;
    for (int index = 0; index < 48; ++index) {
        const QByteArray name = QByteArray(index < 24 ? "set-a" : "set-b") + "/file-" +
                                QByteArray::number(index).rightJustified(2, '0') + ".bin";
        QByteArray data;
        for (int line = 0; line < (index * 37) % 1500; ++line) data += name + ' ' + QByteArray::number(line) + '\n';
        ZipEntry entry = file(name, data, index % 5 == 0 ? 0755 : 0640);
        entry.deflated = index % 2 == 1;
        entry.modified = 1500000000 + index;
        entries.append(entry);
    }
    entries.append(link("set-b/latest", "file-47.bin"));
    return entries;
}

// Where an entry's data begin in an archive written by zipArchive: its name's first occurrence
// is in its local header, whose extra field follows it.
qsizetype dataOffsetOf(const QByteArray& archive, const QByteArray& name)
{
    const qsizetype nameAt = archive.indexOf(name);
    const qsizetype header = nameAt - 30;
    const int extraLength = static_cast<quint8>(archive[header + 28]) | static_cast<quint8>(archive[header + 29]) << 8;
    return nameAt + name.size() + extraLength;
}

TEST_F(UnzipTest, AnArchiveSharedOutAmongReadersUnpacksWhole)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one processor: the archive would be unpacked by one reader";
    const QList<ZipEntry> entries = manyEntries();
    const QString archive = placeArchive(entries);
    platform::LogCapture log;
    ASSERT_TRUE(Tool::unzipAndDeleteWithPath(archive));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();

    QStringList expected{QStringLiteral("set-a/"), QStringLiteral("set-b/"),
                         QStringLiteral("set-b/latest -> file-47.bin")};
    for (const ZipEntry& entry : entries) {
        if (entry.kind != Kind::File)
            continue;
        const QString name = QString::fromLatin1(entry.name);
        SCOPED_TRACE(name.toStdString());
        expected.append(name);
        const QString path = pathOf(QStringLiteral("in/") + name);
        EXPECT_EQ(contentOf(path), entry.data);
        const std::optional<platform::ItemAttributes> attributes = platform::itemAttributes(path);
        ASSERT_TRUE(attributes);
        EXPECT_EQ(attributes->modificationDate.toSecsSinceEpoch(), entry.modified);
        EXPECT_EQ(attributes->permissions, entry.permissions);
    }
    expected.sort();
    EXPECT_EQ(treeOf(pathOf(QStringLiteral("in"))), expected);
    // A folder's time is set once every file is in it.
    EXPECT_EQ(platform::itemAttributes(pathOf(QStringLiteral("in/set-a")))->modificationDate.toSecsSinceEpoch(),
              1000000000);
}

// Whichever reader meets the damage, nothing is unpacked and what was there stays as it was.
TEST_F(UnzipTest, AnyReaderFailingLeavesNothingUnpacked)
{
    const QByteArray good = testsupport::zipArchive(manyEntries());
    const auto changedAt = [&](const QByteArray& name, qsizetype into) {
        QByteArray bytes = good;
        const qsizetype at = dataOffsetOf(bytes, name) + into;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
        return bytes;
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"a stored byte changed in the first file", changedAt("set-a/file-00.bin", 0)},
        {"a stored byte changed in the last file but one", changedAt("set-b/file-46.bin", 100)},
        {"deflated data garbled in the last file", changedAt("set-b/file-47.bin", 20)},
        {"deflated data garbled in the middle", changedAt("set-a/file-23.bin", 3)},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.what);
        (void)platform::removeTree(pathOf(QStringLiteral("in")));
        writeFile(QStringLiteral("in/set-a/file-05.bin"), "old");
        const QString archive = writeFile(QStringLiteral("in/archive.zip"), damaged.bytes);
        platform::LogCapture log;
        EXPECT_FALSE(Tool::unzipAndDeleteWithPath(archive));
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_TRUE(log.messages().first().contains(QStringLiteral("damaged"))) << log.messages().first().toStdString();
        EXPECT_EQ(treeOf(pathOf(QStringLiteral("in"))),
                  (QStringList{QStringLiteral("archive.zip"), QStringLiteral("set-a/"),
                               QStringLiteral("set-a/file-05.bin")}));
        EXPECT_EQ(contentOf(pathOf(QStringLiteral("in/set-a/file-05.bin"))), "old");
        EXPECT_EQ(contentOf(archive), damaged.bytes);
    }
}

TEST_F(UnzipTest, AFullDiskMidwayThroughSeveralReadersLeavesNothing)
{
    const testsupport::ScratchMount disk(makeFolder(QStringLiteral("small")), "size=1m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    // 48 files of 64 KiB of zeros, 3 MiB, deflate to a few KiB each.
    QList<ZipEntry> entries;
    for (int index = 0; index < 48; ++index) {
        ZipEntry zeros = file("zeros-" + QByteArray::number(index) + ".bin", QByteArray(64 * 1024, '\0'));
        zeros.deflated = true;
        entries.append(zeros);
    }
    const QByteArray bytes = testsupport::zipArchive(entries);
    const QString archive = writeFile(QStringLiteral("small/archive.zip"), bytes);
    platform::LogCapture log;
    EXPECT_FALSE(Tool::unzipAndDeleteWithPath(archive));
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(treeOf(pathOf(QStringLiteral("small"))), QStringList{QStringLiteral("archive.zip")});
    EXPECT_EQ(contentOf(archive), bytes);
}

// Where the order of the entries decides the outcome, it is the archive's order, however big:
// shared out, the later of the two would be made first, at the start of the last run, and the
// earlier one replace it, after the many files before it in its run.
TEST_F(UnzipTest, ANameThatComesTwiceTakesItsLaterEntry)
{
    QList<ZipEntry> entries = manyEntries();
    entries.append(file("twice.txt", "the earlier"));
    entries.append(file("big.bin", QByteArray(8 * 1024 * 1024, 'b')));
    entries.append(file("twice.txt", "the later"));
    const QString archive = placeArchive(entries);
    ASSERT_TRUE(Tool::unzipAndDeleteWithPath(archive));
    EXPECT_EQ(contentOf(pathOf(QStringLiteral("in/twice.txt"))), "the later");
}

}  // namespace
