// The command-line front end: argument parsing and a conversation over standard output and error.
#include "CommandLine.h"

#include "HostFolders.h"
#include "Recovery.h"
#include "Transfer.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "tool/Tool+Resource.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace Transfer {
namespace {

void writeText(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// The message on one line and, when there is one, the informative text on the next.
void writeLines(std::FILE* stream, const QString& msg, const QString& msg2)
{
    writeText(stream, msg2.isEmpty() ? msg + u'\n' : msg + u'\n' + msg2 + u'\n');
}

// Answers the question from --delete-first and prints what the window would show.
class ConsoleConversation final : public Conversation {
public:
    explicit ConsoleConversation(bool deleteFirst) : deleteFirst_(deleteFirst) {}

    bool ask(const QString&, const QString&, const QString&, const QString&) override { return deleteFirst_; }

    void tell(Outcome outcome, const QString& msg, const QString& msg2) override
    {
        if (outcome == Outcome::Failure)
            failed_ = true;
        writeLines(outcome == Outcome::Success ? stdout : stderr, msg, msg2);
    }

    // Standard error, so that what a script reads from standard output stays this run's own.
    void inform(const QString& msg, const QString& msg2) override { writeLines(stderr, msg, msg2); }

    [[nodiscard]] bool failed() const { return failed_; }

private:
    bool deleteFirst_;
    bool failed_ = false;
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

}  // namespace

int commandLineMain(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ql-mask-preset"));
    QCoreApplication::setApplicationVersion(Tool::applicationVersion());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Exports the host application's Mattes and Presets folders into a new folder QLMaskPresetData\n"
        "(or QLMaskPresetData-2, -3, ...) inside DEST, or imports them from SRC, which must hold a\n"
        "Mattes and a Presets folder. Without arguments the window opens.\n"
        "Exit status: 0 success, 1 a reported failure, 2 bad usage."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    // addHelpOption also offers --help-all, which adds Qt's own options to the text.
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption deleteFirstOption(
        QStringLiteral("delete-first"),
        QStringLiteral("With import: delete the entries of the host folders first (put back if the copy fails)."));
    parser.addOption(deleteFirstOption);
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("export DEST, or import SRC"),
                                 QStringLiteral("export DEST | import SRC [--delete-first]"));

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
    if (command != QStringLiteral("export") && command != QStringLiteral("import"))
        return badUsage(command.isEmpty() ? QStringLiteral("no command given")
                                          : QStringLiteral("unknown command \"%1\"").arg(command),
                        parser);
    if (operands.size() != 2 || operands.at(1).isEmpty())
        return badUsage(QStringLiteral("%1 takes exactly one folder").arg(command), parser);
    if (deleteFirst && command == QStringLiteral("export"))
        return badUsage(QStringLiteral("--delete-first belongs to import"), parser);

    const HostFolders host = hostFoldersOfCurrentUser();
    if (!hostFoldersPresent(host)) {
        writeLines(stderr, kHostFoldersMissingMsg, kHostFoldersMissingMsg2);
        return kExitReportedFailure;
    }

    ConsoleConversation conversation(deleteFirst);
    recoverInterruptedRuns(host, conversation);
    const std::optional<QString> folder = absoluteFolder(operands.at(1));
    if (!folder) {
        writeLines(stderr, QStringLiteral("現在のフォルダがわかりません"), QStringLiteral("フォルダを絶対パスで指定してください"));
        return kExitReportedFailure;
    }
    if (command == QStringLiteral("export"))
        exportInto(*folder, host, conversation);
    else
        importFrom(*folder, host, conversation);
    return conversation.failed() ? kExitReportedFailure : kExitSuccess;
}

}  // namespace Transfer
