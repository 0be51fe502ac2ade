// The command-line front end: argument parsing and a conversation over standard output and error.
#include "CommandLine.h"

#include "CommandLineArguments.h"
#include "ConsoleOutput.h"
#include "ProgressLine.h"
#include "VerifyCommand.h"
#include "transfer/ArchiveExport.h"
#include "transfer/ArchiveImport.h"
#include "transfer/HostFolders.h"
#include "transfer/ImportPreview.h"
#include "transfer/Recovery.h"
#include "transfer/RunGuard.h"
#include "transfer/Transfer.h"
#include "transfer/TransferProgress.h"

#include "platform/FileSystem.h"
#include "platform/Cancellation.h"
#include "platform/Paths.h"
#include "platform/Terminal.h"
#include "files/BrenvoPath.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>

namespace CommandLine {
namespace {

// Answers the question from --delete-first and prints what the window would show; draws the
// progress line when asked to, and stops the run on Ctrl-C. Ctrl-C comes on a thread of its own,
// so what is written and the progress line are guarded by one mutex.
class ConsoleConversation final : public Transfer::Conversation {
public:
    ConsoleConversation(bool deleteFirst, bool showProgress) : deleteFirst_(deleteFirst)
    {
        if (showProgress)
            line_.emplace(progress_, stderr);
    }

    bool ask(const QString&, const QString&, const QString&, const QString&) override { return deleteFirst_; }

    void tell(Transfer::Outcome outcome, const QString& msg, const QString& msg2) override
    {
        const std::lock_guard lock(mutex_);
        if (line_)
            line_->stop();
        failed_ = failed_ || outcome == Transfer::Outcome::Failure;
        cancelled_ = cancelled_ || outcome == Transfer::Outcome::Cancelled;
        writeLines(outcome == Transfer::Outcome::Success ? stdout : stderr, msg, msg2);
    }

    // Standard error, so that what a script reads from standard output stays this run's own.
    void inform(const QString& msg, const QString& msg2) override
    {
        const std::lock_guard lock(mutex_);
        writeLines(stderr, msg, msg2);
    }

    void copyStarting(const QStringList& sources, const QStringList& landingFolders) override
    {
        if (!line_)
            return;
        progress_.copyStarting(sources, landingFolders);
        const std::lock_guard lock(mutex_);
        if (!interrupted_)
            line_->start();
    }

    void copyTotalsKnown(qint64 filesTotal, quint64 bytesTotal) override
    {
        progress_.copyTotalsKnown(filesTotal, bytesTotal);
    }

    void copyProgressed(qint64 filesDone, quint64 bytesDone) override { progress_.copyProgressed(filesDone, bytesDone); }

    void phaseChanged(Transfer::Phase phase) override { progress_.phaseChanged(phase); }

    platform::Cancellation* cancellation() override { return &cancellation_; }

    // Ctrl-C: the first one stops the progress line, cancels the run and says so on a line of its
    // own, before the run tells how it ended; once the switch has begun it says that the run goes
    // to its end instead. Later ones change nothing: the run is already being undone or finished.
    void interrupt()
    {
        const std::lock_guard lock(mutex_);
        if (interrupted_)
            return;
        interrupted_ = true;
        if (line_)
            line_->stop();
        cancellation_.cancel();
        writeText(stderr, cancellation_.isCancelled()
                              ? QStringLiteral("キャンセルしています…\n")
                              : QStringLiteral("切り替えが始まっているため、最後まで続けます\n"));
    }

    [[nodiscard]] int exitStatus() const
    {
        if (cancelled_)
            return kExitCancelled;
        return failed_ ? kExitReportedFailure : kExitSuccess;
    }

private:
    bool deleteFirst_;
    bool failed_ = false;
    bool cancelled_ = false;
    std::mutex mutex_;
    bool interrupted_ = false;
    platform::Cancellation cancellation_;
    Transfer::TransferProgress progress_;
    std::optional<TerminalProgressLine> line_;
};

// Where an export into folder would meet something that is not a folder: folder itself, or the
// nearest of the folders that hold it that is there (a missing destination is created with its
// parents). A link that leads nowhere counts as not a folder.
std::optional<QString> notAFolderOnTheWay(const QString& folder)
{
    for (QString path = folder; path.size() > 1; path = path.left(std::max<qsizetype>(path.lastIndexOf(u'/'), 1))) {
        const platform::ItemKind kind = platform::itemKind(path);
        if (kind == platform::ItemKind::Folder || kind == platform::ItemKind::Unreadable)
            return std::nullopt;
        if (kind != platform::ItemKind::Missing || platform::isPresent(platform::itemKindNoFollow(path)))
            return path;
    }
    return std::nullopt;
}

int badUsage(const QString& problem)
{
    // The bytes of a name as given, also where they are not UTF-8.
    writeBytes(stderr, platform::toNativePath(usageErrorText(QCoreApplication::applicationName(), problem)));
    return kExitBadUsage;
}

// The arguments after the program's name, as the file system's bytes would name them (Paths.h):
// QCoreApplication::arguments() would turn a byte that is not UTF-8 into U+FFFD, and so name
// another folder.
QStringList argumentsAsPaths(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(platform::fromNativePath(QByteArray(argv[i])));
    return arguments;
}

// A relative folder is taken from the current one, read as bytes for the same reason.
std::optional<QString> absoluteFolder(const QString& folder)
{
    if (folder.startsWith(u'/'))
        return folder;
    const std::optional<QString> current = platform::currentFolder();
    if (!current)
        return std::nullopt;
    return platform::joinPath(*current, folder);
}

// "import SRC --dry-run": the same check of the source as the import, then the preview.
int previewImportFrom(const QString& source, const Transfer::HostFolders& host, Transfer::DeleteStep deleteStep,
                      Transfer::NameListing listing, Transfer::Conversation& conversation)
{
    if (Transfer::isArchiveSource(source)) {
        const Transfer::ArchiveCheck check = Transfer::checkArchive(source);
        if (!Transfer::acceptArchive(check, conversation))
            return kExitReportedFailure;
        Transfer::ImportPreview preview;
        if (const platform::Status status = Transfer::previewArchiveImport(source, check, host, deleteStep, preview);
            !status) {
            writeLines(stderr, QStringLiteral("取り込みの予定が作れません"), status.message);
            return kExitReportedFailure;
        }
        writeBytes(stdout, Transfer::previewText(preview, deleteStep, listing));
        return kExitSuccess;
    }
    if (!Transfer::acceptImportFolder(source, conversation))
        return kExitReportedFailure;
    Transfer::ImportPreview preview;
    if (const platform::Status status = Transfer::previewImport(source, host, deleteStep, preview); !status) {
        writeLines(stderr, QStringLiteral("取り込みの予定が作れません"), status.message);
        return kExitReportedFailure;
    }
    writeBytes(stdout, Transfer::previewText(preview, deleteStep, listing));
    return kExitSuccess;
}

}  // namespace
}  // namespace CommandLine

int commandLineMain(int argc, char** argv)
{
    using namespace CommandLine;

    QCoreApplication application(argc, argv);

    const ParsedArguments parsed = parseArguments(argumentsAsPaths(argc, argv));
    if (!parsed.problem.isEmpty())
        return badUsage(parsed.problem);
    const Arguments& arguments = parsed.arguments;
    if (arguments.help) {
        writeText(stdout, helpText(QCoreApplication::applicationName()));
        return kExitSuccess;
    }
    if (arguments.version) {
        writeText(stdout, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                        QCoreApplication::applicationVersion()));
        return kExitSuccess;
    }

    const Transfer::HostFolders host = Transfer::hostFoldersOfCurrentUser();
    // The progress line is for a person watching a terminal, never for a script or a log.
    ConsoleConversation conversation(arguments.deleteFirst, !arguments.quiet && platform::isTerminal(2));
    const std::optional<QString> folder = absoluteFolder(arguments.folder);
    if (!folder) {
        writeLines(stderr, QStringLiteral("現在のフォルダがわかりません"), QStringLiteral("フォルダを絶対パスで指定してください"));
        return kExitReportedFailure;
    }
    if (arguments.command == Command::Verify) {
        // Only reads; a folder that is no export is bad usage even when the host folders are missing.
        if (Transfer::hostFoldersPresent(host) &&
            !Transfer::recoverInterruptedRuns(host, conversation).letsTheRunGoOn())
            return kExitReportedFailure;
        return verifyExportFolder(*folder, host);
    }

    if (!Transfer::hostFoldersPresent(host)) {
        writeLines(stderr, Transfer::kHostFoldersMissingMsg, Transfer::kHostFoldersMissingMsg2);
        return kExitReportedFailure;
    }
    // A recovery that could not finish or undo an interrupted import has said what it left where;
    // nothing may build on that.
    if (!Transfer::recoverInterruptedRuns(host, conversation).letsTheRunGoOn())
        return kExitReportedFailure;
    if (arguments.dryRun) {
        // The lock for the reading only, so that no run switches the host folders meanwhile.
        const Transfer::RunGuard guard(host, conversation);
        if (!guard.held())
            return kExitReportedFailure;
        return previewImportFrom(*folder, host,
                                 arguments.deleteFirst ? Transfer::DeleteStep::Taken : Transfer::DeleteStep::Skipped,
                                 arguments.list ? Transfer::NameListing::All : Transfer::NameListing::First,
                                 conversation);
    }
    if (arguments.command == Command::Export) {
        if (const std::optional<QString> notAFolder = notAFolderOnTheWay(*folder)) {
            writeLines(stderr, QStringLiteral("書き出し先がフォルダではありません"),
                       QStringLiteral("「%1」はフォルダではありません。フォルダを指定してください").arg(*notAFolder));
            return kExitReportedFailure;
        }
    }
    // Ctrl-C cancels as the window's Cancel does: what was copied goes, the host data stays.
    const platform::InterruptWatch interrupts([&conversation] { conversation.interrupt(); });
    const Transfer::CopyCheck check =
        arguments.verifyCopy ? Transfer::CopyCheck::CompareWithSource : Transfer::CopyCheck::None;
    if (arguments.command == Command::Export && arguments.archive)
        Transfer::exportArchiveInto(*folder, host, conversation, check);
    else if (arguments.command == Command::Export)
        Transfer::exportInto(*folder, host, conversation, check);
    else if (Transfer::isArchiveSource(*folder))
        Transfer::importFromArchive(*folder, host, conversation, check);
    else
        Transfer::importFrom(*folder, host, conversation, check);
    return conversation.exitStatus();
}
