// The tree comparison on real folders: a tree and its copy, changed one way at a time.
#include "transfer/TreeComparison.h"

#include "support/TemporaryFolder.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

using Transfer::Difference;
using Transfer::DifferenceKind;
using Transfer::ListedEntries;

// Lays two equal trees, original and copy, below the temporary root, changes the copy and checks
// what Transfer::compareTrees reports. The parameterized test runs layBoth, one Change and compare
// in that order and expects an exact list; the other tests use many files or name a missing
// folder. The using declarations make the helpers public, because the lambdas in the Change rows
// call them from outside the class.
class TreeComparisonTest : public testsupport::TemporaryFolderTest {
public:
    using TemporaryFolderTest::makeLink;
    using TemporaryFolderTest::pathOf;
    using TemporaryFolderTest::writeFile;

    // The same small tree twice, with an empty file, a hidden file, a hidden folder, a link and a
    // nested folder.
    void layBoth()
    {
        for (const QString& side : {QStringLiteral("original"), QStringLiteral("copy")}) {
            writeFile(side + QStringLiteral("/a.qlm"), "mask a");
            writeFile(side + QStringLiteral("/empty"));
            writeFile(side + QStringLiteral("/.hidden"), "hidden");
            writeFile(side + QStringLiteral("/.cache/c"), "cached");
            writeFile(side + QStringLiteral("/Portrait/p.qlm"), "portrait");
            writeFile(side + QStringLiteral("/Portrait/Deep/d.qlm"), "deep");
            makeLink(side + QStringLiteral("/shared.qlm"), QStringLiteral("../a.qlm"));
        }
    }

    // The original comes first and the copy second; swapping them would turn MissingFromCopy into
    // OnlyInCopy.
    [[nodiscard]] Transfer::TreeComparison compare(ListedEntries entries = ListedEntries::All) const
    {
        return Transfer::compareTrees(pathOf(QStringLiteral("original")), pathOf(QStringLiteral("copy")), entries);
    }
};

// One way to change the copy and the full list of differences it must give, in path order. The
// name becomes part of the test's name, so it has to be unique and hold only letters, digits and
// underscores.
struct Change {
    const char* name;
    // Receives "copy/" with its slash, so a path is copy + "a.qlm". A failing ASSERT in here
    // leaves only the lambda; the test then still compares.
    std::function<void(TreeComparisonTest&, const QString& copy)> apply;
    std::vector<Difference> expected;
    ListedEntries entries = ListedEntries::All;
};

// Adds the parameter through a second base, so the plain TEST_F tests can use TreeComparisonTest
// without one.
class TreeComparisonChangeTest : public TreeComparisonTest, public ::testing::WithParamInterface<Change> {};

}  // namespace

namespace Transfer {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// Difference. The kind prints as its number.
void PrintTo(const Difference& difference, std::ostream* stream)
{
    *stream << int(difference.kind) << ':' << difference.relativePath;
}
}  // namespace Transfer

namespace {

void PrintTo(const Change& change, std::ostream* stream)
{
    *stream << change.name;
}

TEST_P(TreeComparisonChangeTest, ReportsExactlyTheChange)
{
    layBoth();
    GetParam().apply(*this, QStringLiteral("copy/"));
    const Transfer::TreeComparison comparison = compare(GetParam().entries);
    // A failed walk also comes with an empty list, so without this check the Nothing row could
    // pass on a failure.
    ASSERT_TRUE(comparison.status.ok()) << comparison.status.message.toStdString();
    EXPECT_EQ(comparison.differences, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    TreeComparison, TreeComparisonChangeTest,
    ::testing::Values(
        Change{"Nothing", [](TreeComparisonTest&, const QString&) {}, {}},
        Change{
            "OneByteChanged",
            [](TreeComparisonTest& test, const QString& copy) { test.writeFile(copy + "Portrait/Deep/d.qlm", "deeP"); },
            {{DifferenceKind::ContentDiffers, "Portrait/Deep/d.qlm"}}},
        Change{"HiddenFileChanged",
               [](TreeComparisonTest& test, const QString& copy) { test.writeFile(copy + ".cache/c", "cacheD"); },
               {{DifferenceKind::ContentDiffers, ".cache/c"}}},
        Change{"SizeChanged",
               [](TreeComparisonTest& test, const QString& copy) { test.writeFile(copy + "empty", "x"); },
               {{DifferenceKind::SizeDiffers, "empty"}}},
        Change{"FileMissing",
               [](TreeComparisonTest& test, const QString& copy) {
                   ASSERT_TRUE(QFile::remove(test.pathOf(copy + "a.qlm")));
               },
               {{DifferenceKind::MissingFromCopy, "a.qlm"}}},
        Change{"FileExtra",
               [](TreeComparisonTest& test, const QString& copy) { test.writeFile(copy + "Portrait/new.qlm", "new"); },
               {{DifferenceKind::OnlyInCopy, "Portrait/new.qlm"}}},
        Change{"LinkRetargeted",
               [](TreeComparisonTest& test, const QString& copy) {
                   ASSERT_TRUE(QFile::remove(test.pathOf(copy + "shared.qlm")));
                   test.makeLink(copy + "shared.qlm", QStringLiteral("../b.qlm"));
               },
               {{DifferenceKind::LinkTargetDiffers, "shared.qlm"}}},
        Change{"LinkReplacedByItsTarget",
               [](TreeComparisonTest& test, const QString& copy) {
                   // With the link gone the new entry is a regular file, so the kinds differ
                   // whatever the file holds.
                   ASSERT_TRUE(QFile::remove(test.pathOf(copy + "shared.qlm")));
                   test.writeFile(copy + "shared.qlm", "mask a");
               },
               {{DifferenceKind::KindDiffers, "shared.qlm"}}},
        Change{"FolderMissingIsOneDifference",
               [](TreeComparisonTest& test, const QString& copy) {
                   // Takes p.qlm and Deep/d.qlm away as well, yet only the folder is expected in
                   // the list.
                   ASSERT_TRUE(QDir(test.pathOf(copy + "Portrait")).removeRecursively());
               },
               {{DifferenceKind::MissingFromCopy, "Portrait"}}},
        Change{"FolderBecameAFile",
               [](TreeComparisonTest& test, const QString& copy) {
                   // The folder has to go before a file can take its name.
                   ASSERT_TRUE(QDir(test.pathOf(copy + "Portrait")).removeRecursively());
                   test.writeFile(copy + "Portrait", "portrait");
               },
               {{DifferenceKind::KindDiffers, "Portrait"}}},
        Change{"SeveralInPathOrder",
               [](TreeComparisonTest& test, const QString& copy) {
                   // portrait and Portrait are both 8 bytes long, so the content differs and not
                   // the size. Portrait/p.qlm comes before a.qlm in the expected list since a
                   // capital P sorts before a small a.
                   test.writeFile(copy + "Portrait/p.qlm", "Portrait");
                   test.writeFile(copy + "b.qlm", "b");
                   ASSERT_TRUE(QFile::remove(test.pathOf(copy + "a.qlm")));
               },
               {{DifferenceKind::ContentDiffers, "Portrait/p.qlm"},
                {DifferenceKind::MissingFromCopy, "a.qlm"},
                {DifferenceKind::OnlyInCopy, "b.qlm"}}},
        Change{"VisibleTopLevelLooksPastHiddenEntries",
               [](TreeComparisonTest& test, const QString& copy) {
                   // These two changes sit at or below hidden top-level entries and must not show,
                   // whereas the hidden file below Portrait must.
                   test.writeFile(copy + ".hidden", "other");
                   test.writeFile(copy + ".cache/c", "other");
                   test.writeFile(copy + "Portrait/.inner", "hidden below a visible folder");
               },
               {{DifferenceKind::OnlyInCopy, "Portrait/.inner"}},
               ListedEntries::VisibleTopLevel}),
    [](const ::testing::TestParamInfo<Change>& row) { return std::string(row.param.name); });

TEST_F(TreeComparisonTest, FindsOneChangedByteAmongManyFilesReadTogether)
{
    // Enough files, and enough bytes, for the digests to be shared out among threads.
    const QByteArray large(3 * 1024 * 1024 + 17, 'q');
    for (const QString& side : {QStringLiteral("original"), QStringLiteral("copy")}) {
        for (int index = 0; index < 300; ++index)
            writeFile(QStringLiteral("%1/f%2/m%3").arg(side).arg(index % 7).arg(index), QByteArray::number(index));
        for (int index = 0; index < 4; ++index) writeFile(QStringLiteral("%1/large%2").arg(side).arg(index), large);
    }
    // The array detaches on the write below, so large keeps its bytes. Only the last byte changes,
    // which a reader that stops early would miss.
    QByteArray changed = large;
    changed[changed.size() - 1] = 'r';
    writeFile(QStringLiteral("copy/large2"), changed);
    // File 206 lies in f3 because 206 % 7 is 3. 602 is as long as 206, so only reading the bytes
    // tells them apart.
    writeFile(QStringLiteral("copy/f3/m206"), "602");

    const Transfer::TreeComparison comparison = compare();
    ASSERT_TRUE(comparison.status.ok());
    const std::vector<Difference> expected{{DifferenceKind::ContentDiffers, "f3/m206"},
                                           {DifferenceKind::ContentDiffers, "large2"}};
    EXPECT_EQ(comparison.differences, expected);
}

TEST_F(TreeComparisonTest, AFolderThatCannotBeWalkedFails)
{
    layBoth();
    const Transfer::TreeComparison comparison =
        Transfer::compareTrees(pathOf(QStringLiteral("original")), pathOf(QStringLiteral("missing")));
    EXPECT_FALSE(comparison.status.ok());
    // An empty list alone does not mean equal trees; a caller has to look at the status first.
    EXPECT_TRUE(comparison.differences.empty());
}

TEST_F(TreeComparisonTest, PairsComparedTogetherKeepTheirOwnDifferences)
{
    // Two pairs of trees large enough for the threads to take work of both at once, with the same
    // relative paths changed in different ways, and between them a pair that cannot be walked.
    for (const QString& tree : {QStringLiteral("first"), QStringLiteral("second")}) {
        for (const QString& side : {QStringLiteral("original"), QStringLiteral("copy")}) {
            for (int index = 0; index < 200; ++index)
                writeFile(QStringLiteral("%1/%2/f%3/m%4").arg(tree, side).arg(index % 5).arg(index),
                          QByteArray::number(index));
        }
    }
    // Seven bytes against the three of 101 give a size difference. In the second pair the same
    // path is rewritten with the content it had, so it must not appear there.
    writeFile(QStringLiteral("first/copy/f1/m101"), "changed");
    writeFile(QStringLiteral("second/copy/f1/m101"), "101");
    // m106 lies in f1, as 106 % 5 is 1; 601 is as long as 106, which makes this a content
    // difference.
    writeFile(QStringLiteral("second/copy/f1/m106"), "601");
    QFile::remove(pathOf(QStringLiteral("second/copy/f2/m2")));

    // The pair with the missing folder stands in the middle, so a failure that leaked into a
    // neighbour or moved the results by one would show.
    const std::vector<Transfer::TreePair> pairs{
        {pathOf(QStringLiteral("first/original")), pathOf(QStringLiteral("first/copy"))},
        {pathOf(QStringLiteral("first/original")), pathOf(QStringLiteral("missing"))},
        {pathOf(QStringLiteral("second/original")), pathOf(QStringLiteral("second/copy"))}};
    const std::vector<Transfer::TreeComparison> comparisons = Transfer::compareTreePairs(pairs);
    // Stops here on a wrong count, before the indexing below could read past the end.
    ASSERT_EQ(comparisons.size(), 3U);
    ASSERT_TRUE(comparisons[0].status.ok());
    EXPECT_EQ(comparisons[0].differences, (std::vector<Difference>{{DifferenceKind::SizeDiffers, "f1/m101"}}));
    EXPECT_FALSE(comparisons[1].status.ok());
    EXPECT_TRUE(comparisons[1].differences.empty());
    ASSERT_TRUE(comparisons[2].status.ok());
    EXPECT_EQ(comparisons[2].differences, (std::vector<Difference>{{DifferenceKind::ContentDiffers, "f1/m106"},
                                                                   {DifferenceKind::MissingFromCopy, "f2/m2"}}));
}

}  // namespace
