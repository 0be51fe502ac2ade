// Tests of the libraries opened at the first use rather than linked (libarchive, GIO), each run in
// a program of its own (brenvo_test_first_use) so that nothing this test process did before counts.
#include "support/NamedRow.h"
#include "support/ProgramRun.h"
#include "support/TemporaryFolder.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {

class FirstUseTest : public testsupport::TemporaryFolderTest {
protected:
    // Runs the program with its home folder, and so its Trash, in root().
    testsupport::EndedRun takeSteps(const QList<QByteArray>& steps, QMap<QByteArray, QByteArray> environment = {})
    {
        environment.insert("HOME", QFile::encodeName(root()));
        environment.insert("XDG_DATA_HOME", QByteArray());
        testsupport::ProgramRun run(BRENVO_FIRST_USE_PROGRAM, steps, environment, root());
        return run.finishWithOutputs();
    }

    QString writeArchive()
    {
        return writeFile(QStringLiteral("backup.zip"),
                         testsupport::zipArchive({{"Mattes/mask.qlm", "mask\n"}, {"Presets/warm.qlp", "preset\n"}}));
    }
};

TEST_F(FirstUseTest, EachLibraryIsMappedOnlyOnceItIsNeeded)
{
    const QString archive = writeArchive();
    const QString item = writeFile(QStringLiteral("old.txt"), "old\n");
    const QByteArray read = "read:" + QFile::encodeName(archive);
    const QByteArray trash = "trash:" + QFile::encodeName(item);
    const testsupport::EndedRun run = takeSteps({read, trash});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("mapped: none\n%1: ok\nmapped: libarchive\n%2: ok\nmapped: libarchive libgio\n")
                           .arg(QString::fromUtf8(read), QString::fromUtf8(trash)));
    EXPECT_FALSE(QFileInfo::exists(item));
    EXPECT_EQ(run.err, QStringLiteral(""));
}

struct UnusableLibrary : testsupport::NamedRow {
    const char* fileName;  // the soname it is opened by
    bool builtLibrary;     // the incomplete libarchive of the build, or a file of text of that name
    const char* reason;    // what the loader says of it
    const char* purpose;   // the start of the log line and of every failure
    bool trashes;          // the steps move an item to the Trash, rather than read and unpack
};

class UnusableLibraryTest : public FirstUseTest, public ::testing::WithParamInterface<UnusableLibrary> {};

// The loader finds the library in LD_LIBRARY_PATH before the system's: every step that needs it
// fails with the reason, which is logged once, and nothing is unpacked or moved.
TEST_P(UnusableLibraryTest, EveryStepFailsWithTheReasonLoggedOnce)
{
    const UnusableLibrary& library = GetParam();
    const QString folder = library.builtLibrary
        ? QString::fromUtf8(BRENVO_INCOMPLETE_ARCHIVE_FOLDER)
        : QFileInfo(writeFile(QStringLiteral("broken/") + QString::fromLatin1(library.fileName), QByteArray(256, 'x')))
              .path();
    const QString archive = writeArchive();
    const QString destination = makeFolder(QStringLiteral("destination"));
    const QString item = writeFile(QStringLiteral("old.txt"), "old\n");
    const QList<QByteArray> steps =
        library.trashes ? QList<QByteArray>{"trash:" + QFile::encodeName(item), "trash:" + QFile::encodeName(item)}
                        : QList<QByteArray>{"read:" + QFile::encodeName(archive),
                                            "unpack:" + QFile::encodeName(archive) + ':' + QFile::encodeName(destination)};

    const testsupport::EndedRun run = takeSteps(steps, {{"LD_LIBRARY_PATH", QFile::encodeName(folder)}});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QString failure = QStringLiteral("%1 needs %2, which cannot be used: %3/%2: %4")
                                .arg(QString::fromLatin1(library.purpose), QString::fromLatin1(library.fileName), folder,
                                     QString::fromLatin1(library.reason));
    QString expected = QStringLiteral("mapped: none\n");
    for (const QByteArray& step : steps)
        expected += QString::fromUtf8(step) + QStringLiteral(": failed: ") + failure + QStringLiteral("\nmapped: none\n");
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err.count(failure), 1) << run.err.toStdString();
    EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    EXPECT_EQ(QDir(destination).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_TRUE(QFileInfo::exists(item));
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral(".local/share/Trash"))));
}

INSTANTIATE_TEST_SUITE_P(Libraries, UnusableLibraryTest, ::testing::Values(
    UnusableLibrary{{"ArchiveTextFile"}, "libarchive.so.13", false, "invalid ELF header", "reading ZIP archives", false},
    UnusableLibrary{{"ArchiveWithoutItsReader"}, "libarchive.so.13", true, "undefined symbol: archive_error_string",
                    "reading ZIP archives", false},
    UnusableLibrary{{"GioTextFile"}, "libgio-2.0.so.0", false, "invalid ELF header", "moving items to the Trash", true}),
    testsupport::RowName());

}  // namespace
