// The command line's own parser: a handful of switches and one command with one folder, whose
// problems are told in Japanese (texts/Texts.h).
#include "CommandLineArguments.h"

#include "texts/Texts.h"

#include <algorithm>
#include <array>

namespace CommandLine {
namespace {

// Ties one spelling to the Arguments member it sets, so the parser needs no branch for each option
// and several spellings can share a flag.
struct Switch {
    const char16_t* name;
    bool Arguments::*flag;
};

// Words are compared whole with these names, so joined or valued forms such as "-hv" or
// "--list=all" count as unknown options.
const std::array kSwitches{
    Switch{u"-h", &Arguments::help},
    Switch{u"--help", &Arguments::help},
    Switch{u"--help-all", &Arguments::help},
    Switch{u"-v", &Arguments::version},
    Switch{u"--version", &Arguments::version},
    Switch{u"--delete-first", &Arguments::deleteFirst},
    Switch{u"--dry-run", &Arguments::dryRun},
    Switch{u"--list", &Arguments::list},
    Switch{u"--verify", &Arguments::verifyCopy},
    Switch{u"--quiet", &Arguments::quiet},
    Switch{u"--archive", &Arguments::archive},
};

// The match is exact and case-sensitive: "Export" gives None, which problemOf reports as an
// unknown command.
Command commandNamed(const QString& word)
{
    if (word == u"export")
        return Command::Export;
    if (word == u"import")
        return Command::Import;
    if (word == u"verify")
        return Command::Verify;
    return Command::None;
}

// What the command's folder is, in the words of its problems.
QString missingFolderProblem(Command command)
{
    switch (command) {
        case Command::Export:
            return Texts::kExportFolderMissingProblem;
        case Command::Import:
            return Texts::kImportFolderMissingProblem;
        case Command::Verify:
            return Texts::kVerifyFolderMissingProblem;
        case Command::None:
            break;
    }
    // An empty string means "no problem" to the caller, so problemOf rules out None before it asks
    // for this text.
    return {};
}

// The problem of a command line whose options are all known, or none.
QString problemOf(const Arguments& arguments, const QStringList& operands)
{
    // The checks run from the basic to the specific and the first hit wins. This one must come
    // first, because the next line reads the first operand.
    if (operands.isEmpty())
        return Texts::kNoCommandProblem;
    const QString& word = operands.first();
    if (arguments.command == Command::None)
        return Texts::unknownCommandProblem(word);
    if (operands.size() < 2)
        return missingFolderProblem(arguments.command);
    // For "export a b" the operands are "export", "a" and "b"; the size is 3, so the text names
    // "b", the first one too many.
    if (operands.size() > 2)
        return Texts::extraFolderProblem(word, operands.at(2));
    if (arguments.folder.isEmpty())
        return Texts::emptyFolderNameProblem(word);
    if (arguments.deleteFirst && arguments.command != Command::Import)
        return Texts::kDeleteFirstOnlyForImportProblem;
    if (arguments.dryRun && arguments.command != Command::Import)
        return Texts::kDryRunOnlyForImportProblem;
    // A dry run has already been tied to import above, so this check ties the list option to
    // import as well.
    if (arguments.list && !arguments.dryRun)
        return Texts::kListOnlyWithDryRunProblem;
    if (arguments.verifyCopy && arguments.command == Command::Verify)
        return Texts::kVerifyOnlyForExportAndImportProblem;
    if (arguments.archive && arguments.command != Command::Export)
        return Texts::kArchiveOnlyForExportProblem;
    if (arguments.verifyCopy && arguments.dryRun)
        return Texts::kVerifyWithDryRunProblem;
    return {};
}

// The switch that word names, or null for a word that names none.
const Switch* switchNamed(const QString& word)
{
    const auto found = std::find_if(kSwitches.begin(), kSwitches.end(),
                                    [&word](const Switch& option) { return word == QStringView(option.name); });
    // The pointer leads into the constant table, so it stays valid after the return.
    return found == kSwitches.end() ? nullptr : &*found;
}

}  // namespace

ParsedArguments parseArguments(const QStringList& words)
{
    ParsedArguments parsed;
    Arguments& arguments = parsed.arguments;
    QStringList operands;
    bool optionsEnded = false;
    for (const QString& word : words) {
        // An empty word and a lone "-" are shorter than two characters and so count as operands.
        // In "import -- -old", "-old" becomes the folder because "--" came before it.
        if (optionsEnded || word.size() < 2 || !word.startsWith(u'-')) {
            operands.append(word);
            continue;
        }
        if (word == u"--") {
            optionsEnded = true;
            continue;
        }
        const Switch* option = switchNamed(word);
        if (option == nullptr) {
            // Returning at once puts an unknown option ahead of help: "--help --foo" reports
            // "--foo".
            parsed.problem = Texts::unknownOptionProblem(word);
            return parsed;
        }
        arguments.*(option->flag) = true;
    }
    // Leaves before the operands are examined, so "--help" alone is not reported as lacking a
    // command.
    if (arguments.help || arguments.version)
        return parsed;
    if (!operands.isEmpty())
        arguments.command = commandNamed(operands.first());
    if (operands.size() >= 2)
        arguments.folder = operands.at(1);
    // problemOf reads the command and folder as well as the operands, so both must be filled in by
    // now.
    parsed.problem = problemOf(arguments, operands);
    return parsed;
}

}  // namespace CommandLine
