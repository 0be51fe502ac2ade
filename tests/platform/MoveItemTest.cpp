// Moving an item never replaces what is at the destination, which plain rename would do.
#include "platform/MoveItem.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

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
    const Case cases[] = {{"file onto file", false, false}, {"folder onto empty folder", true, true}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QString base = QString::fromLatin1(row.name).replace(u' ', u'-');
        const QString from = row.sourceIsFolder ? makeFolder(base + QStringLiteral("/from"))
                                                : writeFile(base + QStringLiteral("/from"), "source");
        const QString to = row.destinationIsFolder ? makeFolder(base + QStringLiteral("/to"))
                                                   : writeFile(base + QStringLiteral("/to"), "destination");
        const platform::Status moved = platform::moveItem(from, to);
        EXPECT_FALSE(moved.ok());
        EXPECT_EQ(moved.error, EEXIST);
        EXPECT_TRUE(QFileInfo::exists(from));
        if (row.destinationIsFolder)
            EXPECT_TRUE(QFileInfo(to).isDir());
        else
            EXPECT_EQ(testsupport::readWholeFile(to), QByteArray("destination"));
    }
}

}  // namespace
