// Moving an item never replaces what is at the destination, which plain rename would do.
#include "platform/system/MoveItem.h"

#include "platform/system/DirectoryWalk.h"
#include "transfer/HeldFolder.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cerrno>
#include <map>
#include <string_view>

namespace {

// Checks that moving an item never destroys something by accident, first by path and then between
// folders held open. By path, any existing destination must be refused with EEXIST. Between held
// folders the caller chooses: moveEntry refuses an existing name, while replaceEntry may take the
// place of a file or a link but not of a folder. The tests look at both ends after each move,
// since a refusal has to leave the source and the destination as they were. Listing and opening
// held folders are covered too, with links kept apart from the folders they lead to.
class MoveItemTest : public testsupport::TemporaryFolderTest {};

TEST_F(MoveItemTest, MovesAFolderWithItsContent)
{
    writeFile(QStringLiteral("from/inner"), "content");
    ASSERT_TRUE(platform::moveItem(pathOf(QStringLiteral("from")), pathOf(QStringLiteral("to"))).ok());
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("from"))));
    EXPECT_EQ(testsupport::readWholeFile(pathOf(QStringLiteral("to/inner"))), QByteArray("content"));
}

TEST_F(MoveItemTest, RefusesAnExistingDestinationAndLeavesBothAlone)
{
    // rename(2) would replace the file, and the empty folder too when moving a folder.
    struct Case {
        const char* name;
        bool sourceIsFolder;
        bool destinationIsFolder;
    };
    // Both rows pair items of the same type, the cases in which a plain rename succeeds and the
    // old destination is lost.
    const Case cases[] = {{"file onto file", false, false}, {"folder onto empty folder", true, true}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Gives each row a folder of its own, such as file-onto-file/from and file-onto-file/to,
        // so no row sees what another left.
        const QString base = QString::fromLatin1(row.name).replace(u' ', u'-');
        const QString from = row.sourceIsFolder ? makeFolder(base + QStringLiteral("/from"))
                                                : writeFile(base + QStringLiteral("/from"), "source");
        const QString to = row.destinationIsFolder ? makeFolder(base + QStringLiteral("/to"))
                                                   : writeFile(base + QStringLiteral("/to"), "destination");
        const platform::Status moved = platform::moveItem(from, to);
        EXPECT_FALSE(moved.ok());
        EXPECT_EQ(moved.error, EEXIST);
        EXPECT_TRUE(QFileInfo::exists(from));
        // The folder was empty from the start, so it can only be checked for still being there;
        // the file must also keep its own content.
        if (row.destinationIsFolder)
            EXPECT_TRUE(QFileInfo(to).isDir());
        else
            EXPECT_EQ(testsupport::readWholeFile(to), QByteArray("destination"));
    }
}

TEST_F(MoveItemTest, HeldFolderListsFoldersApartFromLinksToThem)
{
    makeFolder(QStringLiteral("held/sub"));
    writeFile(QStringLiteral("held/.hidden"), "h");
    // The link leads to a real folder, so a listing that followed it would report isFolder as
    // true.
    makeLink(QStringLiteral("held/link"), pathOf(QStringLiteral("held/sub")));
    const platform::Result<platform::HeldFolder> held = platform::HeldFolder::open(pathOf(QStringLiteral("held")));
    ASSERT_TRUE(held.ok()) << held.status().message.toStdString();
    const platform::Result<std::vector<platform::HeldEntry>> entries = held->entries();
    ASSERT_TRUE(entries.ok()) << entries.status().message.toStdString();
    // The map sorts by name, so the comparison does not depend on the order in which the folder
    // lists its entries. The hidden file must be among them.
    std::map<QByteArray, bool> found;
    for (const platform::HeldEntry& entry : *entries)
        found.emplace(entry.name, entry.isFolder);
    EXPECT_EQ(found, (std::map<QByteArray, bool>{{".hidden", false}, {"link", false}, {"sub", true}}));
    // A link is never entered as a folder.
    EXPECT_FALSE(held->openFolder("link").ok());
    EXPECT_TRUE(held->openFolder("sub").ok());
}

TEST_F(MoveItemTest, HeldFolderThatCannotBeOpenedSaysWhyAndWhere)
{
    writeFile(QStringLiteral("file"), "f");
    // A missing path and a path to a plain file fail for different reasons, and the caller must be
    // able to tell them apart by the error number.
    const struct {
        const char* name;
        int error;
    } cases[] = {{"missing", ENOENT}, {"file", ENOTDIR}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const QString path = pathOf(QString::fromLatin1(row.name));
        const platform::Result<platform::HeldFolder> held = platform::HeldFolder::open(path);
        ASSERT_FALSE(held.ok());
        EXPECT_EQ(held.error(), row.error);
        EXPECT_TRUE(held.status().message.contains(path)) << held.status().message.toStdString();
        // Listing names directly by path must report the same error and name the same path as
        // opening a held folder.
        const platform::Result<QStringList> names = platform::folderEntryNames(path);
        ASSERT_FALSE(names.ok());
        EXPECT_EQ(names.error(), row.error);
        EXPECT_TRUE(names.status().message.contains(path)) << names.status().message.toStdString();
    }
}

TEST_F(MoveItemTest, EntriesMoveBetweenHeldFoldersReplacingOnlyWhatTheyMay)
{
    // What is at the destination's name before the move, and what the move must do with it.
    struct Case {
        const char* name;
        const char* before;  // "" nothing, "file", "link" (to a file outside), "folder"
        bool replacing;      // replaceEntry, else moveEntry
        int error;           // 0 when the move succeeds
    };
    // The two operations differ in the "file" rows: replacing gives 0 and the new content, moving
    // gives EEXIST. A folder is refused even when replacing, with EISDIR, because its content
    // would be lost.
    const Case cases[] = {{"new name, replacing", "", true, 0},
                          {"file replaced", "file", true, 0},
                          {"link replaced, not written through", "link", true, 0},
                          {"folder never replaced", "folder", true, EISDIR},
                          {"new name, moving", "", false, 0},
                          {"file refused", "file", false, EEXIST}};
    writeFile(QStringLiteral("outside"), "outside");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Blanks become dashes and commas go, so "file replaced" works in file-replaced/from and
        // file-replaced/to.
        const QString base = QString::fromLatin1(row.name).replace(u' ', u'-').remove(u',');
        writeFile(base + QStringLiteral("/from/item"), "moved");
        makeFolder(base + QStringLiteral("/to"));
        const QString to = pathOf(base + QStringLiteral("/to/item"));
        const std::string_view before(row.before);
        // An empty before makes nothing, which leaves the destination name free. The "folder" row
        // puts a file inside, so its content can be checked after the refusal.
        if (before == "file")
            writeFile(base + QStringLiteral("/to/item"), "there before");
        else if (before == "link")
            makeLink(base + QStringLiteral("/to/item"), pathOf(QStringLiteral("outside")));
        else if (before == "folder")
            writeFile(base + QStringLiteral("/to/item/inner"), "inner");
        const platform::Result<platform::HeldFolder> from = platform::HeldFolder::open(pathOf(base + QStringLiteral("/from")));
        const platform::Result<platform::HeldFolder> into = platform::HeldFolder::open(pathOf(base + QStringLiteral("/to")));
        ASSERT_TRUE(from && into);
        // replaceEntry takes no new name and the item keeps its own; moveEntry is given the
        // destination name separately, here the same one.
        const platform::Status moved =
            row.replacing ? platform::replaceEntry(*from, "item", *into) : platform::moveEntry(*from, "item", *into, "item");
        EXPECT_EQ(moved.error, row.error) << moved.message.toStdString();
        // The source must be gone exactly when the move succeeded: error 0 expects no item, and
        // EEXIST or EISDIR expects it still in place.
        EXPECT_EQ(QFileInfo::exists(pathOf(base + QStringLiteral("/from/item"))), row.error != 0);
        if (row.error == 0) {
            // In the link row the link itself must have been replaced. Had the bytes gone through
            // it, the path would still be a link and would read "moved" all the same.
            EXPECT_FALSE(QFileInfo(to).isSymLink());
            EXPECT_EQ(testsupport::readWholeFile(to), QByteArray("moved"));
        } else if (before == "folder") {
            EXPECT_EQ(testsupport::readWholeFile(to + QStringLiteral("/inner")), QByteArray("inner"));
        } else {
            EXPECT_EQ(testsupport::readWholeFile(to), QByteArray("there before"));
        }
    }
    // Checked after all rows: the link's target lies outside the moved folders and must have kept
    // its content.
    EXPECT_EQ(testsupport::readWholeFile(pathOf(QStringLiteral("outside"))), QByteArray("outside"));
}

}  // namespace
