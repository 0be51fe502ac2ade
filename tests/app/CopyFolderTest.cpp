// The folder a caller is shown before each copy: the hidden one that the copy fills, where a
// progress display can watch it grow, and which is gone once the transfer is done.
#include "TransferScenarios.h"

#include "transfer/HostFolders.h"
#include "transfer/Transfer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace transfertest {
namespace {

// Runs exports and imports without a window and checks the landing folders reported just before
// copying. RecordingConversation stands in for the user: it answers yes to questions, keeps the
// messages, and looks on disk at the moment copyStarting names the folders. The tests then compare
// those names with the destination and check that the folders are gone once the transfer returns.
// The last test leaves the conversation aside and runs the copy's shell line under strace, making
// one system call fail per run.
class RecordingConversation final : public Transfer::Conversation {
public:
    // Yes to the import's question chooses the delete step, which is why the import test expects
    // hostAfterImportDeleting().
    bool ask(const QString&, const QString&, const QString&, const QString&) override { return true; }
    void tell(Transfer::Outcome outcome, const QString& msg, const QString&) override
    {
        // Once set, failed stays set: a later success does not hide an earlier failure.
        told.append(msg);
        failed = failed || outcome == Transfer::Outcome::Failure;
    }
    void inform(const QString& msg, const QString&) override { told.append(msg); }
    void copyStarting(const QStringList&, const QStringList& landingFolders) override
    {
        // The folders exist while their copies run.
        for (const QString& folder : landingFolders) {
            folders.append(folder);
            // The check has to happen inside this call, as the folders are gone when the transfer
            // returns. One missing folder turns the flag false for good. It also stays true if no
            // folder was ever reported, so the tests check the number of folders first.
            existedWhenCopyStarted = existedWhenCopyStarted && QFileInfo(folder).isDir();
        }
    }

    QStringList told;
    QStringList folders;
    bool failed = false;
    bool existedWhenCopyStarted = true;
};

class CopyFolderTest : public TransferTest {};

TEST_F(CopyFolderTest, ExportShowsItsHiddenPartialFolder)
{
    prepareHome(QStringLiteral("home"));
    const QString dest = makeFolder(QStringLiteral("dest"));
    RecordingConversation conversation;
    Transfer::exportInto(dest, Transfer::hostFoldersOfCurrentUser(), conversation);
    EXPECT_FALSE(conversation.failed);
    // An assertion that ends the test, because first() below must not be called on an empty list.
    ASSERT_EQ(conversation.folders.size(), 1);
    EXPECT_TRUE(conversation.existedWhenCopyStarted);
    // The partial folder lies directly inside the chosen destination, not in a temporary folder
    // elsewhere.
    EXPECT_EQ(QFileInfo(conversation.folders.first()).path(), dest);
    EXPECT_TRUE(QFileInfo(conversation.folders.first()).fileName().startsWith(QStringLiteral(".QLMaskPresetData-partial-")));
    EXPECT_FALSE(QFileInfo::exists(conversation.folders.first()));
}

TEST_F(CopyFolderTest, ImportShowsEachStagingFolderBesideItsHostFolder)
{
    prepareHome(QStringLiteral("home"));
    lay(pathOf(QStringLiteral("backup")), standardSourceTree());
    RecordingConversation conversation;
    Transfer::importFrom(pathOf(QStringLiteral("backup")), Transfer::hostFoldersOfCurrentUser(), conversation);
    EXPECT_EQ(conversation.told, QStringList{QStringLiteral("取り込みに成功しました")});
    // One staging folder for each host folder, Mattes first and Presets second; the prefixes below
    // are matched by that position.
    ASSERT_EQ(conversation.folders.size(), 2);
    EXPECT_TRUE(conversation.existedWhenCopyStarted);
    for (const auto& [folder, prefix] : {std::pair{conversation.folders[0], QStringLiteral(".Mattes-import-")},
                                         std::pair{conversation.folders[1], QStringLiteral(".Presets-import-")}}) {
        EXPECT_EQ(QFileInfo(folder).path(), hostApp());
        EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(prefix)) << folder.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
    EXPECT_EQ(snapshot(hostApp()), hostAfterImportDeleting());
}

TEST_F(CopyFolderTest, CopyLandsWhereItIsSentOrFailsWhateverCallFails)
{
    // GNU cp told to copy into "INTO/" copies the folder's content into INTO itself, saying
    // nothing, when it cannot open INTO/ as a folder; the copy's line must leave it no such choice.
    std::string whyNot;
    const QString strace = usableStrace(whyNot);
    if (strace.isEmpty())
        GTEST_SKIP() << whyNot;
    // Names ending in a slash are folders. With everything below Mattes/, a copy that lands
    // wrongly shows up at once: its content would appear as m1 instead of Mattes/m1.
    const Tree source{{QStringLiteral("Mattes/"), {}},
                      {QStringLiteral("Mattes/m1"), "mask"},
                      {QStringLiteral("Mattes/.hidden"), "hidden"},
                      {QStringLiteral("Mattes/Deep/"), {}},
                      {QStringLiteral("Mattes/Deep/d"), "deep"}};
    lay(pathOf(QStringLiteral("src")), source);
    // The line is built once with fixed paths, so each round has to empty and remake the same
    // target folder.
    const QString line = Transfer::copyCommandLine(pathOf(QStringLiteral("src/Mattes")), pathOf(QStringLiteral("into")));
    int faults = 0;
    for (const char* call : {"openat", "newfstatat", "mkdirat"}) {
        // The bound only stops a runaway loop; the usual end is the break below, when there is no
        // call left to fail.
        for (int occurrence = 1; occurrence < 500; ++occurrence) {
            SCOPED_TRACE(QStringLiteral("%1 #%2").arg(QLatin1String(call)).arg(occurrence).toStdString());
            // Succeeds on a folder that does not exist yet, as in the first round.
            ASSERT_TRUE(QDir(pathOf(QStringLiteral("into"))).removeRecursively());
            makeFolder(QStringLiteral("into"));
            const QString trace = pathOf(QStringLiteral("trace"));
            QProcess copy;
            // -f follows the processes the shell starts, and -o sends the trace to a file so that
            // standard error holds only what the copy itself says. With openat and occurrence 3,
            // the filter reads inject=openat:error=EIO:when=3 and fails the third such call.
            copy.start(strace, {QStringLiteral("-f"), QStringLiteral("-o"), trace, QStringLiteral("-e"),
                                QStringLiteral("trace=%1").arg(QLatin1String(call)), QStringLiteral("-e"),
                                QStringLiteral("inject=%1:error=EIO:when=%2").arg(QLatin1String(call)).arg(occurrence),
                                QStringLiteral("/bin/sh"), QStringLiteral("-c"), line});
            ASSERT_TRUE(copy.waitForFinished(60000));
            const std::optional<QByteArray> traced = testsupport::readWholeFile(trace);
            ASSERT_TRUE(traced.has_value());
            if (!traced->contains("(INJECTED)"))
                break;  // past the last call of that kind
            ++faults;
            // A fault may make the copy fail or complain, and either is accepted. Only a run that
            // ends with code 0 and prints no error must have produced the complete tree.
            if (copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0 && copy.readAllStandardError().isEmpty()) {
                EXPECT_EQ(snapshot(pathOf(QStringLiteral("into"))), source);
            }
        }
    }
    // Keeps the test from passing emptily, for instance if no fault had been injected at all.
    EXPECT_GT(faults, 10);
}

}  // namespace
}  // namespace transfertest
