// The command-line front end: argument parsing and a conversation over standard output and error.
#include "CommandLine.h"

#include "CommandLineArguments.h"
#include "ConsoleOutput.h"
#include "ExitStatus.h"
#include "ProgressLine.h"
#include "VerifyCommand.h"
#include "texts/Texts.h"
#include "transfer/ArchiveExport.h"
#include "transfer/ArchiveImport.h"
#include "transfer/HostFolders.h"
#include "transfer/ImportPreview.h"
#include "transfer/Recovery.h"
#include "transfer/RunGuard.h"
#include "transfer/Transfer.h"
#include "transfer/TransferProgress.h"

#include "files/BrenvoPath.h"
#include "platform/system/Cancellation.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Paths.h"
#include "platform/system/Terminal.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>

namespace CommandLine {
namespace {

enum class ShowProgress { No, Yes };

// Answers the question of the delete step as the command line chose it and prints what the window
// would show; draws the progress line when asked to, and stops the run on Ctrl-C. Ctrl-C comes on a
// thread of its own, so what is written and the progress line are guarded by one mutex.
class ConsoleConversation final : public Transfer::Conversation {
public:
    ConsoleConversation(Transfer::DeleteStep deleteStep, ShowProgress showProgress) : deleteStep_(deleteStep)
    {
        if (showProgress == ShowProgress::Yes)
            line_.emplace(progress_, stderr);
    }

    bool ask(const QString&, const QString&, const QString&, const QString&) override
    {
        return deleteStep_ == Transfer::DeleteStep::Taken;
    }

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
        writeLines(stderr, cancellation_.isCancelled() ? Texts::kCancellingMsg : Texts::kSwitchGoesOnMsg);
    }

    [[nodiscard]] int exitStatus() const
    {
        if (cancelled_)
            return kExitCancelled;
        return failed_ ? kExitReportedFailure : kExitSuccess;
    }

private:
    Transfer::DeleteStep deleteStep_;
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

// What the command line asks of the import's delete step and of its dry run.
Transfer::DeleteStep deleteStepOf(const Arguments& arguments)
{
    return arguments.deleteFirst ? Transfer::DeleteStep::Taken : Transfer::DeleteStep::Skipped;
}

// The progress line is for a person watching a terminal, never for a script or a log.
ShowProgress showProgressFor(const Arguments& arguments)
{
    return !arguments.quiet && platform::isTerminal(2) ? ShowProgress::Yes : ShowProgress::No;
}

int badUsage(const QString& problem)
{
    // The bytes of a name as given, also where they are not UTF-8.
    writeBytes(stderr, platform::toNativePath(Texts::usageErrorText(QCoreApplication::applicationName(), problem)));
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

// --help and --version answer whatever else is given; nothing when neither was asked for.
std::optional<int> answerHelpOrVersion(const Arguments& arguments)
{
    if (arguments.help) {
        writeText(stdout, Texts::helpText(QCoreApplication::applicationName()));
        return kExitSuccess;
    }
    if (arguments.version) {
        writeLines(stdout,
                   Texts::versionText(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));
        return kExitSuccess;
    }
    return std::nullopt;
}

// "verify FOLDER" only reads. It recovers from an interrupted run where the host folders are there;
// where they are missing, a folder that is no export is still bad usage, so verify itself says so.
int verifyAfterRecovery(const QString& folder, const Transfer::HostFolders& host, Transfer::Conversation& conversation)
{
    if (Transfer::hostFoldersPresent(host) && !Transfer::recoverInterruptedRuns(host, conversation).letsTheRunGoOn())
        return kExitReportedFailure;
    return verifyExportFolder(folder, host);
}

// The start-up check before an export, an import or its dry run: both host folders are there, and
// an interrupted import is finished or undone. A recovery that could not do that has said what it
// left where; nothing may build on it.
bool readyForARun(const Transfer::HostFolders& host, Transfer::Conversation& conversation)
{
    if (!Transfer::hostFoldersPresent(host)) {
        writeHostFoldersMissing();
        return false;
    }
    return Transfer::recoverInterruptedRuns(host, conversation).letsTheRunGoOn();
}

// Prints the preview, or why none could be made (status).
int printPreview(const platform::Status& status, const Transfer::ImportPreview& preview,
                 Transfer::DeleteStep deleteStep, Transfer::NameListing listing)
{
    if (!status) {
        writeLines(stderr, Texts::kPreviewFailedMsg, status.message);
        return kExitReportedFailure;
    }
    writeBytes(stdout, Transfer::previewText(preview, deleteStep, listing));
    return kExitSuccess;
}

// "import SRC --dry-run": the same check of the source as the import, then the preview.
int previewImportFrom(const QString& source, const Transfer::HostFolders& host, Transfer::DeleteStep deleteStep,
                      Transfer::NameListing listing, Transfer::Conversation& conversation)
{
    Transfer::ImportPreview preview;
    if (Transfer::isArchiveSource(source)) {
        const Transfer::ArchiveCheck check = Transfer::checkArchive(source);
        if (!Transfer::acceptArchive(check, conversation))
            return kExitReportedFailure;
        const platform::Status status = Transfer::previewArchiveImport(source, check, host, deleteStep, preview);
        return printPreview(status, preview, deleteStep, listing);
    }
    if (!Transfer::acceptImportFolder(source, conversation))
        return kExitReportedFailure;
    const platform::Status status = Transfer::previewImport(source, host, deleteStep, preview);
    return printPreview(status, preview, deleteStep, listing);
}

// The dry run holds the lock for its reading only, so that no run switches the host folders
// meanwhile.
int previewImportUnderLock(const QString& source, const Transfer::HostFolders& host, const Arguments& arguments,
                           Transfer::Conversation& conversation)
{
    const Transfer::RunGuard guard(host, conversation);
    if (!guard.held())
        return kExitReportedFailure;
    return previewImportFrom(source, host, deleteStepOf(arguments),
                             arguments.list ? Transfer::NameListing::All : Transfer::NameListing::First, conversation);
}

// An export into something that is not a folder is refused before anything is written.
bool exportDestinationIsAFolder(const QString& folder)
{
    const std::optional<QString> notAFolder = notAFolderOnTheWay(folder);
    if (!notAFolder)
        return true;
    writeLines(stderr, Texts::kDestinationNotAFolderMsg, Texts::destinationNotAFolderMsg2(*notAFolder));
    return false;
}

// The export or import itself, told by the conversation, which makes the status. Ctrl-C cancels as
// the window's Cancel does: what was copied goes, the host data stays.
int runTransfer(const QString& folder, const Transfer::HostFolders& host, const Arguments& arguments,
                ConsoleConversation& conversation)
{
    const platform::InterruptWatch interrupts([&conversation] { conversation.interrupt(); });
    const Transfer::CopyCheck check =
        arguments.verifyCopy ? Transfer::CopyCheck::CompareWithSource : Transfer::CopyCheck::None;
    if (arguments.command == Command::Export && arguments.archive)
        Transfer::exportArchiveInto(folder, host, conversation, check);
    else if (arguments.command == Command::Export)
        Transfer::exportInto(folder, host, conversation, check);
    else if (Transfer::isArchiveSource(folder))
        Transfer::importFromArchive(folder, host, conversation, check);
    else
        Transfer::importFrom(folder, host, conversation, check);
    return conversation.exitStatus();
}

// The command of a command line that makes sense, help and version aside.
int runCommand(const Arguments& arguments)
{
    const Transfer::HostFolders host = Transfer::hostFoldersOfCurrentUser();
    ConsoleConversation conversation(deleteStepOf(arguments), showProgressFor(arguments));
    const std::optional<QString> folder = absoluteFolder(arguments.folder);
    if (!folder) {
        writeLines(stderr, Texts::kNoCurrentFolderMsg, Texts::kNoCurrentFolderMsg2);
        return kExitReportedFailure;
    }
    if (arguments.command == Command::Verify)
        return verifyAfterRecovery(*folder, host, conversation);
    if (!readyForARun(host, conversation))
        return kExitReportedFailure;
    if (arguments.dryRun)
        return previewImportUnderLock(*folder, host, arguments, conversation);
    if (arguments.command == Command::Export && !exportDestinationIsAFolder(*folder))
        return kExitReportedFailure;
    return runTransfer(*folder, host, arguments, conversation);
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
    if (const std::optional<int> answered = answerHelpOrVersion(parsed.arguments))
        return *answered;
    return runCommand(parsed.arguments);
}
