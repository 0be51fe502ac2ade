// The command line's arguments: what they ask for, and the one line that names what is wrong
// with them.
#pragma once

#include <QString>
#include <QStringList>

namespace CommandLine {

enum class Command { None, Export, Import, Verify };

struct Arguments {
    bool help = false;     // -h, --help, --help-all
    bool version = false;  // -v, --version
    Command command = Command::None;
    QString folder;  // the command's one folder, as given
    bool deleteFirst = false;
    bool dryRun = false;
    bool list = false;
    bool verifyCopy = false;
    bool quiet = false;
    bool archive = false;  // export: into one ZIP archive rather than a folder
};

struct ParsedArguments {
    Arguments arguments;
    QString problem;  // empty when the arguments make sense; else what is wrong, in Japanese
};

// Reads the arguments after the program's name. Options may stand anywhere; "--" ends them, so
// that a folder whose name begins with "-" can be given. The first problem found is reported,
// an unknown option before anything else; help and version answer whatever else is given, once
// every option is known.
[[nodiscard]] ParsedArguments parseArguments(const QStringList& arguments);

}  // namespace CommandLine
