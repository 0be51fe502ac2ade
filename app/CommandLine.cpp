// The command-line front end: argument parsing and a conversation over standard output and error.
#include "CommandLine.h"

#include "ConsoleOutput.h"
#include "ProgressLine.h"
#include "VerifyCommand.h"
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

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace CommandLine {
namespace {

// Answers the question from --delete-first and prints what the window would show; draws the
// progress line when asked to, and stops the run on cancel.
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
        if (line_)
            line_->stop();
        failed_ = failed_ || outcome == Transfer::Outcome::Failure;
        cancelled_ = cancelled_ || outcome == Transfer::Outcome::Cancelled;
        writeLines(outcome == Transfer::Outcome::Success ? stdout : stderr, msg, msg2);
    }

    // Standard error, so that what a script reads from standard output stays this run's own.
    void inform(const QString& msg, const QString& msg2) override { writeLines(stderr, msg, msg2); }

    void copyStarting(const QStringList& sources, const QStringList& landingFolders) override
    {
        if (!line_)
            return;
        progress_.copyStarting(sources, landingFolders);
        line_->start();
    }

    void phaseChanged(Transfer::Phase phase) override { progress_.phaseChanged(phase); }

    platform::Cancellation* cancellation() override { return &cancellation_; }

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
    platform::Cancellation cancellation_;
    Transfer::TransferProgress progress_;
    std::optional<TerminalProgressLine> line_;
};

int badUsage(const QString& problem, const QCommandLineParser& parser)
{
    writeText(stderr, QStringLiteral("%1: %2\n%3").arg(QCoreApplication::applicationName(), problem, parser.helpText()));
    return kExitBadUsage;
}

// The arguments as the file system's bytes would name them (Paths.h): QCoreApplication::arguments()
// would turn a byte that is not UTF-8 into U+FFFD, and so name another folder.
QStringList argumentsAsPaths(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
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
                      Transfer::NameListing listing)
{
    if (!BrenvoPath::isFolderPath(platform::joinPath(source, Transfer::kMattesFolderName)) ||
        !BrenvoPath::isFolderPath(platform::joinPath(source, Transfer::kPresetsFolderName))) {
        writeLines(stderr, QStringLiteral("インポートする情報が含まれていません"),
                   QStringLiteral("選択したフォルダ内に「Mattes」「Presets」のフォルダが含まれていません"));
        return kExitReportedFailure;
    }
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

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Exports the host application's Mattes and Presets folders into a new folder QLMaskPresetData\n"
        "(or QLMaskPresetData-2, -3, ...) inside DEST, or imports them from SRC, which must hold a\n"
        "Mattes and a Presets folder; or compares an export folder with the host data (verify FOLDER).\n"
        "Without arguments the window opens.\n"
        "Exit status: 0 success, 1 a reported failure, 2 bad usage, 130 cancelled with Ctrl-C."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    // addHelpOption also offers --help-all, which adds Qt's own options to the text.
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption deleteFirstOption(
        QStringLiteral("delete-first"),
        QStringLiteral("With import: delete the entries of the host folders first (put back if the copy fails)."));
    const QCommandLineOption dryRunOption(
        QStringLiteral("dry-run"),
        QStringLiteral("With import: list what would be added, replaced and (with --delete-first) removed, and change nothing."));
    const QCommandLineOption listOption(QStringLiteral("list"),
                                        QStringLiteral("With --dry-run: list every name, not only the first ones."));
    const QCommandLineOption verifyOption(
        QStringLiteral("verify"),
        QStringLiteral("With export or import: compare the copy with its source before it takes its place; a difference fails the run."));
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("No progress line on a terminal."));
    parser.addOptions({deleteFirstOption, dryRunOption, listOption, verifyOption, quietOption});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("export DEST, import SRC, or verify FOLDER"),
                                 QStringLiteral("export DEST [--verify] | import SRC [--delete-first] [--verify | --dry-run [--list]] | verify FOLDER"));

    if (!parser.parse(argumentsAsPaths(argc, argv)))
        return badUsage(parser.errorText(), parser);
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        writeText(stdout, parser.helpText());
        return kExitSuccess;
    }
    if (parser.isSet(versionOption)) {
        writeText(stdout, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                         QCoreApplication::applicationVersion()));
        return kExitSuccess;
    }

    const QStringList operands = parser.positionalArguments();
    const QString command = operands.value(0);
    const bool deleteFirst = parser.isSet(deleteFirstOption);
    const bool dryRun = parser.isSet(dryRunOption);
    if (command != QStringLiteral("export") && command != QStringLiteral("import") && command != QStringLiteral("verify"))
        return badUsage(command.isEmpty() ? QStringLiteral("no command given")
                                          : QStringLiteral("unknown command \"%1\"").arg(command),
                        parser);
    if (operands.size() != 2 || operands.at(1).isEmpty())
        return badUsage(QStringLiteral("%1 takes exactly one folder").arg(command), parser);
    if (deleteFirst && command != QStringLiteral("import"))
        return badUsage(QStringLiteral("--delete-first belongs to import"), parser);
    if (dryRun && command != QStringLiteral("import"))
        return badUsage(QStringLiteral("--dry-run belongs to import"), parser);
    if (parser.isSet(listOption) && !dryRun)
        return badUsage(QStringLiteral("--list belongs to --dry-run"), parser);
    const bool verifyCopy = parser.isSet(verifyOption);
    if (verifyCopy && (command == QStringLiteral("verify") || dryRun))
        return badUsage(QStringLiteral("--verify belongs to export and import"), parser);

    const Transfer::HostFolders host = Transfer::hostFoldersOfCurrentUser();
    // The progress line is for a person watching a terminal, never for a script or a log.
    ConsoleConversation conversation(deleteFirst, !parser.isSet(quietOption) && platform::isTerminal(2));
    const std::optional<QString> folder = absoluteFolder(operands.at(1));
    if (!folder) {
        writeLines(stderr, QStringLiteral("現在のフォルダがわかりません"), QStringLiteral("フォルダを絶対パスで指定してください"));
        return kExitReportedFailure;
    }
    if (command == QStringLiteral("verify")) {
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
    if (dryRun) {
        // The lock for the reading only, so that no run switches the host folders meanwhile.
        const Transfer::RunGuard guard(host, conversation);
        if (!guard.held())
            return kExitReportedFailure;
        return previewImportFrom(*folder, host,
                                 deleteFirst ? Transfer::DeleteStep::Taken : Transfer::DeleteStep::Skipped,
                                 parser.isSet(listOption) ? Transfer::NameListing::All : Transfer::NameListing::First);
    }
    // Ctrl-C cancels as the window's Cancel does: what was copied goes, the host data stays.
    const platform::InterruptWatch interrupts([&conversation] { conversation.cancellation()->cancel(); });
    const Transfer::CopyCheck check = verifyCopy ? Transfer::CopyCheck::CompareWithSource : Transfer::CopyCheck::None;
    if (command == QStringLiteral("export"))
        Transfer::exportInto(*folder, host, conversation, check);
    else
        Transfer::importFrom(*folder, host, conversation, check);
    return conversation.exitStatus();
}
