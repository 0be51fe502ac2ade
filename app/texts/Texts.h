// Every text the application shows or prints to its user, in one place for a translator or a
// reviewer: the alerts of the export and import, the command line's messages and help, and the
// window's labels. Fixed texts are constants; a text with a part filled in at run time is a
// function of that part. The library's own texts stay with the library.
#pragma once

#include <QString>

namespace Texts {

// The export and the import: their alerts, questions and progress.

// The command line: its messages, usage errors and help.

// Ctrl-C's line on its own, and the window's progress dialog once Cancel is pressed: the run is
// being undone.
inline const QString kCancellingMsg = QStringLiteral("キャンセルしています…");
// Ctrl-C once the switch of the host folders has begun.
inline const QString kSwitchGoesOnMsg = QStringLiteral("切り替えが始まっているため、最後まで続けます");

// --version: "ql-mask-preset 1.0.0".
inline QString versionText(const QString& program, const QString& version)
{
    return QStringLiteral("%1 %2").arg(program, version);
}

// A relative folder given where the current folder cannot be read.
inline const QString kNoCurrentFolderMsg = QStringLiteral("現在のフォルダがわかりません");
inline const QString kNoCurrentFolderMsg2 = QStringLiteral("フォルダを絶対パスで指定してください");

// An export into something that is no folder.
inline const QString kDestinationNotAFolderMsg = QStringLiteral("書き出し先がフォルダではありません");
// path: the destination itself or the nearest folder holding it that is there and no folder.
inline QString destinationNotAFolderMsg2(const QString& path)
{
    return QStringLiteral("「%1」はフォルダではありません。フォルダを指定してください").arg(path);
}

// "import SRC --dry-run" could not read what the import would change.
inline const QString kPreviewFailedMsg = QStringLiteral("取り込みの予定が作れません");

// verify, given what is no export: a missing folder (msg2 its path), a folder or an archive
// without both data folders (msg2 which), an archive it cannot read (msg2 why).
inline const QString kNoFolderToVerifyMsg = QStringLiteral("検証するフォルダがありません");
inline const QString kNotAnExportFolderMsg = QStringLiteral("エクスポートのフォルダではありません");
inline const QString kNoDataInFolderMsg2 =
    QStringLiteral("選択したフォルダ内に「Mattes」「Presets」のフォルダが含まれていません");
inline const QString kNotAnExportArchiveMsg = QStringLiteral("エクスポートのアーカイブではありません");
inline const QString kNoDataInArchiveMsg2 =
    QStringLiteral("選択したアーカイブ内に「Mattes」「Presets」のフォルダが含まれていません");

// verify's verdict, or a comparison that could not be made (msg2 why).
inline const QString kExportMatchesMsg = QStringLiteral("エクスポートはホストのデータと一致しています");
inline const QString kExportDiffersMsg = QStringLiteral("エクスポートはホストのデータと一致しません");
inline QString differenceCountMsg2(qulonglong count)
{
    return QStringLiteral("違い: %1 件").arg(count);
}
inline const QString kCannotVerifyMsg = QStringLiteral("検証できません");

// The problems of a bad command line, each told after the program's name (usageErrorText).
// word: an unknown command or option as given.
inline const QString kNoCommandProblem =
    QStringLiteral("コマンドを指定してください（export、import、verify のどれか）");
inline QString unknownCommandProblem(const QString& word)
{
    return QStringLiteral("「%1」というコマンドはありません（export、import、verify のどれか）").arg(word);
}
inline QString unknownOptionProblem(const QString& word)
{
    return QStringLiteral("「%1」というオプションはありません").arg(word);
}

// A command without its folder, with one too many (extra, the first of them), or with an empty
// name for it; command is the command's word as given.
inline const QString kExportFolderMissingProblem = QStringLiteral("export には書き出し先のフォルダを指定してください");
inline const QString kImportFolderMissingProblem = QStringLiteral("import には取り込むフォルダを指定してください");
inline const QString kVerifyFolderMissingProblem = QStringLiteral("verify には比べるフォルダを指定してください");
inline QString extraFolderProblem(const QString& command, const QString& extra)
{
    return QStringLiteral("%1 に指定できるフォルダは 1 つだけです（余分な「%2」）").arg(command, extra);
}
inline QString emptyFolderNameProblem(const QString& command)
{
    return QStringLiteral("%1 のフォルダの名前が空です").arg(command);
}

// An option given with a command, or with another option, that it does not go with.
inline const QString kDeleteFirstOnlyForImportProblem = QStringLiteral("--delete-first は import にだけ使えます");
inline const QString kDryRunOnlyForImportProblem = QStringLiteral("--dry-run は import にだけ使えます");
inline const QString kListOnlyWithDryRunProblem = QStringLiteral("--list は --dry-run といっしょにだけ使えます");
inline const QString kVerifyOnlyForExportAndImportProblem =
    QStringLiteral("--verify は export と import にだけ使えます");
inline const QString kArchiveOnlyForExportProblem =
    QStringLiteral("--archive は export にだけ使えます（import と verify は ZIP ファイルをそのまま受け付けます）");
inline const QString kVerifyWithDryRunProblem = QStringLiteral("--verify と --dry-run はいっしょに使えません");

// The two lines of a usage error: "program: problem" and where the help is.
inline QString usageErrorText(const QString& program, const QString& problem)
{
    return QStringLiteral("%1: %2\n使い方は「%1 --help」で表示できます\n").arg(program, problem);
}

// --help, with program (the program's own name, not its path) in its usage lines.
inline QString helpText(const QString& program)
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

// The window: its buttons, labels and choosers.

// Why the program cannot open its window: no display at all, or a window module it cannot load
// (reason: the dynamic loader's own words, or what is missing from the module).
inline const QString kNoDisplayText = QStringLiteral(
    "ql-mask-preset: ディスプレイがないため、ウィンドウを開けません\n"
    "デスクトップのセッションから起動するか、コマンドを指定してください（ql-mask-preset --help）\n");
inline QString windowModuleUnloadableText(const QString& reason)
{
    return QStringLiteral(
               "ql-mask-preset: ウィンドウのモジュールを読み込めないため、ウィンドウを開けません: %1\n"
               "インストールし直すか、コマンドを指定してください（ql-mask-preset --help）\n")
        .arg(reason);
}
inline const QString kExecutableLocationUnreadable = QStringLiteral("実行ファイルの場所を読み取れません");
inline QString windowEntryPointMissing(const QString& module, const QString& entryPoint)
{
    return QStringLiteral("%1: %2 がありません").arg(module, entryPoint);
}

// The main window's title with the version after it: "QLMaskPreset v1.0.0".
inline QString windowTitleWithVersion(const QString& title, const QString& version)
{
    return QStringLiteral("%1 v%2").arg(title, version);
}

// The folder choosers: their confirming button and what each asks for.
inline const QString kChooserConfirmButton = QStringLiteral("選択");
inline const QString kExportChooserPrompt = QStringLiteral("エクスポートするフォルダを選択してください");
inline const QString kImportChooserPrompt =
    QStringLiteral("インポートするマスク・プリセットが入ったフォルダを選択してください");

// The progress dialog: its title, the run's name, and its button.
inline const QString kExportProgressTitle = QStringLiteral("エクスポート");
inline const QString kImportProgressTitle = QStringLiteral("インポート");
inline const QString kCancelButton = QStringLiteral("キャンセル");

}  // namespace Texts
