// Runs a program directly (no shell: each argument stays one argument) and prints what it wrote on
// its standard output, then the same through the shell with a pipe.
//   run-command PROGRAM [ARGUMENT...]     (PROGRAM a path: /usr/bin/ls, not ls)
#include <platform/system/ShellQuoting.h>
#include <tool/Tool.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: run-command PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const QString program = arguments.takeFirst();
    // Null when the program could not start or printed bytes that are not UTF-8.
    const QString output = Tool::outputTaskWithCmd(program, arguments);
    if (output.isNull()) {
        std::fprintf(stderr, "could not run %s\n", qPrintable(program));
        return 1;
    }
    std::printf("%s", qPrintable(output));

    // The shell's form: every operand quoted, so that any character of it reaches the program.
    QString line = platform::quoteForShell(program);
    for (const QString& argument : arguments)
        line += u' ' + platform::quoteForShell(argument);
    const QString lines = Tool::simpleShell(line + QStringLiteral(" | wc -l"));
    if (lines.isNull())
        return 1;
    std::printf("lines: %s\n", qPrintable(lines.trimmed()));
    return 0;
}
