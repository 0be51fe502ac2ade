// The command line's own parser: a handful of switches and one command with one folder, in
// Japanese from the first word to the last.
#include "CommandLineArguments.h"

#include <array>

namespace CommandLine {
namespace {

struct Switch {
    const char16_t* name;
    bool Arguments::*flag;
};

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
            return QStringLiteral("export には書き出し先のフォルダを指定してください");
        case Command::Import:
            return QStringLiteral("import には取り込むフォルダを指定してください");
        case Command::Verify:
            return QStringLiteral("verify には比べるフォルダを指定してください");
        case Command::None:
            break;
    }
    return {};
}

// The problem of a command line whose options are all known, or none.
QString problemOf(const Arguments& arguments, const QStringList& operands)
{
    if (operands.isEmpty())
        return QStringLiteral("コマンドを指定してください（export、import、verify のどれか）");
    const QString& word = operands.first();
    if (arguments.command == Command::None)
        return QStringLiteral("「%1」というコマンドはありません（export、import、verify のどれか）").arg(word);
    if (operands.size() < 2)
        return missingFolderProblem(arguments.command);
    if (operands.size() > 2)
        return QStringLiteral("%1 に指定できるフォルダは 1 つだけです（余分な「%2」）").arg(word, operands.at(2));
    if (arguments.folder.isEmpty())
        return QStringLiteral("%1 のフォルダの名前が空です").arg(word);
    if (arguments.deleteFirst && arguments.command != Command::Import)
        return QStringLiteral("--delete-first は import にだけ使えます");
    if (arguments.dryRun && arguments.command != Command::Import)
        return QStringLiteral("--dry-run は import にだけ使えます");
    if (arguments.list && !arguments.dryRun)
        return QStringLiteral("--list は --dry-run といっしょにだけ使えます");
    if (arguments.verifyCopy && arguments.command == Command::Verify)
        return QStringLiteral("--verify は export と import にだけ使えます");
    if (arguments.archive && arguments.command != Command::Export)
        return QStringLiteral("--archive は export にだけ使えます（import と verify は ZIP ファイルをそのまま受け付けます）");
    if (arguments.verifyCopy && arguments.dryRun)
        return QStringLiteral("--verify と --dry-run はいっしょに使えません");
    return {};
}

}  // namespace

ParsedArguments parseArguments(const QStringList& words)
{
    ParsedArguments parsed;
    Arguments& arguments = parsed.arguments;
    QStringList operands;
    bool optionsEnded = false;
    for (const QString& word : words) {
        if (optionsEnded || word.size() < 2 || !word.startsWith(u'-')) {
            operands.append(word);
            continue;
        }
        if (word == u"--") {
            optionsEnded = true;
            continue;
        }
        bool known = false;
        for (const Switch& option : kSwitches) {
            if (word == QStringView(option.name)) {
                arguments.*(option.flag) = true;
                known = true;
            }
        }
        if (!known) {
            parsed.problem = QStringLiteral("「%1」というオプションはありません").arg(word);
            return parsed;
        }
    }
    if (arguments.help || arguments.version)
        return parsed;
    if (!operands.isEmpty())
        arguments.command = commandNamed(operands.first());
    if (operands.size() >= 2)
        arguments.folder = operands.at(1);
    parsed.problem = problemOf(arguments, operands);
    return parsed;
}

QString helpText(const QString& program)
{
    return QStringLiteral(
               "使い方:\n"
               "  %1                  ウィンドウを開きます\n"
               "  %1 export DEST [--archive] [--verify] [--quiet]\n"
               "  %1 import SRC [--delete-first] [--verify] [--quiet]\n"
               "  %1 import SRC --dry-run [--delete-first] [--list]\n"
               "  %1 verify FOLDER\n"
               "  %1 --help | --version\n"
               "\n"
               "QuadraLoom のマスク（Mattes）とプリセット（Presets）を書き出し、取り込みます。\n"
               "\n"
               "コマンド:\n"
               "  export DEST     DEST の中に新しいフォルダ QLMaskPresetData（その名前があれば\n"
               "                  QLMaskPresetData-2、-3 …）を作り、Mattes と Presets を書き出します\n"
               "                  --archive のときは DEST に QLMaskPresetData.zip（-2.zip、-3.zip …）\n"
               "                  を 1 つ作ります\n"
               "  import SRC      SRC の Mattes と Presets のフォルダの中身を取り込みます。SRC は\n"
               "                  ZIP ファイルでもかまいません（Mattes と Presets は先頭か、1 つの\n"
               "                  フォルダの中。外を指すリンクを含むものは取り込みません）\n"
               "  verify FOLDER   書き出したフォルダまたは ZIP ファイルが今のマスク・プリセットと\n"
               "                  同じか比べます（ZIP ファイルは展開せずに読みます）\n"
               "\n"
               "オプション:\n"
               "  --delete-first  import: 先にマスク・プリセットのフォルダを空にします\n"
               "                  （コピーに失敗したら元に戻します）\n"
               "  --archive       export: フォルダではなく ZIP ファイル 1 つに書き出します\n"
               "  --verify        export、import: コピーを元と比べてから置き換えます\n"
               "  --dry-run       import: 追加、置き換え、削除、変更なし、衝突になるものを\n"
               "                  表示します（何も変更しません）\n"
               "  --list          --dry-run: 最初の 10 件だけでなく、すべての名前を表示します\n"
               "  --quiet         export、import: 進み具合の行を表示しません\n"
               "  -h, --help      この使い方を表示します\n"
               "  -v, --version   バージョンを表示します\n"
               "\n"
               "終了ステータス:\n"
               "  0    成功（verify: 同じ）\n"
               "  1    失敗（verify: 違いがあるか、読めないファイルがある）\n"
               "  2    使い方の誤り（verify: フォルダがないか、書き出したフォルダ・アーカイブではない）\n"
               "  130  Ctrl-C でキャンセルした\n")
        .arg(program);
}

QString usageErrorText(const QString& program, const QString& problem)
{
    return QStringLiteral("%1: %2\n使い方は「%1 --help」で表示できます\n").arg(program, problem);
}

}  // namespace CommandLine
