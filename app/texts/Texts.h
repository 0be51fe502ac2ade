// Every text the application shows or prints to its user, in one place for a translator or a
// reviewer: the alerts of the export and import, the command line's messages and help, and the
// window's labels. Fixed texts are constants; a text with a part filled in at run time is a
// function of that part. The library's own texts stay with the library.
#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>

namespace Texts {

// The export and the import: their alerts, questions and progress.

// No second line.
inline const QString kNoMsg2 = QStringLiteral("");

// Failures of either direction.
inline const QString kCopyFailedMsg = QStringLiteral("ファイルコピー失敗");
inline const QString kDeleteFailedMsg = QStringLiteral("ファイル削除失敗");
inline const QString kCannotCreateOutputMsg = QStringLiteral("出力フォルダが作成できません");
inline const QString kCannotCreateOutputMsg2 = QStringLiteral("書き込み権限のあるフォルダを選択してください");
inline const QString kInsideHostMsg = QStringLiteral("このフォルダは選択できません");
inline const QString kInsideHostMsg2 =
    QStringLiteral("QuadraLoomのMattes・Presetsフォルダの中や、それらを含むフォルダは選択できません");
inline const QString kHostFoldersMissingMsg = QStringLiteral("QuadraLoomのフォルダがありません");
inline const QString kHostFoldersMissingMsg2 = QStringLiteral("QuadraLoomが起動することを確認してから再度実行してください");

// The lock of one run at a time.
inline const QString kBusyMsg = QStringLiteral("別のエクスポートまたはインポートが実行中です");
inline const QString kBusyMsg2 = QStringLiteral("終わってから再度実行してください");
inline const QString kLockFailedMsg = QStringLiteral("QuadraLoomのフォルダを使用できません");
inline QString lockFailedMsg2(const QString& folder)
{
    return QStringLiteral("「%1」を確認してください").arg(folder);
}

// The export, into a folder or an archive.
inline const QString kExportCancelledMsg = QStringLiteral("書き出しをキャンセルしました");
inline const QString kPartialFolderRemovedMsg2 = QStringLiteral("途中まで書き出したフォルダは削除しました");
inline const QString kPartialFileRemovedMsg2 = QStringLiteral("途中まで書き出したファイルは削除しました");
inline const QString kExportedFilesDifferMsg = QStringLiteral("書き出したファイルが元と一致しません");
inline QString exportedFilesDifferMsg2(size_t differences)
{
    return QStringLiteral("違い: %1 件。書き出しは残していません").arg(differences);
}
inline const QString kExportSucceededMsg = QStringLiteral("書き出しに成功しました");
inline QString exportedAsFolderMsg2(const QString& name)
{
    return QStringLiteral("「%1」のフォルダ名で書き出しました").arg(name);
}
inline QString exportedAsFileMsg2(const QString& name)
{
    return QStringLiteral("「%1」のファイル名で書き出しました").arg(name);
}

// The import, from a folder or an archive.
inline const QString kNoImportDataMsg = QStringLiteral("インポートする情報が含まれていません");
inline const QString kArchiveUnreadableMsg = QStringLiteral("アーカイブを読み込めません");
inline QString archiveUnreadableMsg2(const QString& detail)
{
    return QStringLiteral("ZIP アーカイブとして読めません（%1）").arg(detail);
}
// The archive may be sound: what reads ZIP archives is missing from this system.
inline QString archiveReaderUnusableMsg2(const QString& detail)
{
    return QStringLiteral("ZIP アーカイブを読むためのライブラリを使えません。libarchive13 を"
                          "インストールしてください（%1）")
        .arg(detail);
}
inline const QString kArchiveRefusedMsg = QStringLiteral("アーカイブを取り込めません");
inline QString linkAndTarget(const QString& link, const QString& target)
{
    return QStringLiteral("「%1」→「%2」").arg(link, target);
}
// link: the link and its target, as linkAndTarget puts them.
inline QString linkOutsideMsg2(const QString& link)
{
    return QStringLiteral("アーカイブの外を指すリンク %1 が含まれています。"
                          "取り込むとマスク・プリセットの外を指すため、取り込みません")
        .arg(link);
}
inline const QString kDeleteFirstQuestionMsg = QStringLiteral("すでに入っているマスク・プリセットファイルを削除して取り込みみますか？");
inline const QString kDeleteFirstButton = QStringLiteral("削除して取込み");
inline const QString kKeepButton = QStringLiteral("そのまま取り込み");
inline const QString kImportCancelledMsg = QStringLiteral("取り込みをキャンセルしました");
inline const QString kHostDataAsBeforeMsg2 = QStringLiteral("マスク・プリセットは元のままです");
inline const QString kImportedFilesDifferMsg = QStringLiteral("取り込むファイルが元と一致しません");
inline QString importedFilesDifferMsg2(size_t differences)
{
    return QStringLiteral("違い: %1 件。マスク・プリセットは元のままです").arg(differences);
}
// shown: the conflicting names the alert shows; more: how many more there are (0 for none).
inline QString kindConflictsMsg2(const QStringList& shown, size_t more)
{
    QString text = QStringLiteral("同じ名前のフォルダとファイルがあるため取り込めません：「%1」").arg(shown.join(QStringLiteral("」「")));
    if (more > 0)
        text += QStringLiteral("ほか %1 件").arg(more);
    return text;
}
inline QString notSwitchedMsg2(const QString& mattesWork, const QString& presetsWork)
{
    return QStringLiteral("取り込めなかったファイルが「%1」「%2」に残っています。次回の起動時にもう一度取り込みます")
        .arg(mattesWork, presetsWork);
}
inline const QString kImportSucceededMsg = QStringLiteral("取り込みに成功しました");
inline QString workFoldersLeftMsg2(const QStringList& left)
{
    return QStringLiteral("作業用フォルダ「%1」が削除できませんでした。次回の起動時に削除します")
        .arg(left.join(QStringLiteral("」「")));
}

// The start-up recovery of interrupted imports.
inline const QString kRecoveryFailedMsg = QStringLiteral("前回中断された取り込みの後片付けができませんでした");
inline QString leftBehindMsg2(const QStringList& paths)
{
    return QStringLiteral("「%1」が残っています").arg(paths.join(QStringLiteral("」「")));
}
inline const QString kRecoveryFinishedMsg = QStringLiteral("前回中断された取り込みを完了しました");
inline const QString kRecoveryUndoneMsg = QStringLiteral("前回中断された取り込みを取り消しました");
inline const QString kRecoveryUndoneMsg2 = QStringLiteral("マスク・プリセットは取り込み前の状態に戻っています");

// The progress, in the window's dialog and on the command line.
inline const QString kPhasePreparing = QStringLiteral("準備中");
inline const QString kPhaseCopying = QStringLiteral("コピー中");
inline const QString kPhaseVerifying = QStringLiteral("検証中");
inline const QString kPhaseSwitching = QStringLiteral("切り替え中");
inline const QString kPhaseFinishing = QStringLiteral("後片付け中");
inline const QString kTimeLeftUnknown = QStringLiteral("残り時間を計算中");
// "残り 1:05" from "1:05".
inline QString timeLeft(const QString& minutesAndSeconds)
{
    return QStringLiteral("残り %1").arg(minutesAndSeconds);
}
// "残り 1:02:03" from 1 and "02:03".
inline QString timeLeftWithHours(qint64 hours, const QString& minutesAndSeconds)
{
    return QStringLiteral("残り %1:%2").arg(hours).arg(minutesAndSeconds);
}
// The dialog's label, one fact a line.
inline QString progressLabel(const QString& phase, qint64 filesDone, qint64 filesTotal, const QString& bytesDone,
                             const QString& bytesTotal, const QString& left)
{
    return QStringLiteral("%1\n%2 / %3 ファイル\n%4 / %5\n%6")
        .arg(phase)
        .arg(filesDone)
        .arg(filesTotal)
        .arg(bytesDone, bytesTotal, left);
}
// The command line's one line; percent is right-aligned in three places.
inline QString progressLine(const QString& phase, int percent, qint64 filesDone, qint64 filesTotal,
                            const QString& bytesPerSecond, const QString& left)
{
    return QStringLiteral("%1  %2%  %3/%4 ファイル  %5/s  %6")
        .arg(phase)
        .arg(percent, 3)
        .arg(filesDone)
        .arg(filesTotal)
        .arg(bytesPerSecond, left);
}

// What an import would change ("import SRC --dry-run").
inline const QString kPreviewHeading = QStringLiteral("取り込みの予定（何も変更していません）\n");
inline const QString kPreviewAdded = QStringLiteral("追加");
inline const QString kPreviewReplaced = QStringLiteral("置き換え");
inline const QString kPreviewRemoved = QStringLiteral("削除");
inline const QString kPreviewUnchanged = QStringLiteral("変更なし");
inline const QString kPreviewConflicts = QStringLiteral("衝突（取り込みは失敗します）");
inline QString previewGroupCount(const QString& label, size_t count)
{
    return QStringLiteral("%1: %2 件\n").arg(label).arg(count);
}
inline QString previewMoreNames(size_t more)
{
    return QStringLiteral("  ほか %1 件（すべては --list で）\n").arg(more);
}

// The differences of a copy from its source, as verify prints them.
inline const QString kDifferenceMissingFromCopy = QStringLiteral("エクスポートにありません");
inline const QString kDifferenceOnlyInCopy = QStringLiteral("エクスポートにだけあります");
inline const QString kDifferenceKind = QStringLiteral("種類が違います");
inline const QString kDifferenceSize = QStringLiteral("大きさが違います");
inline const QString kDifferenceContent = QStringLiteral("内容が違います");
inline const QString kDifferenceLinkTarget = QStringLiteral("リンク先が違います");
inline const QString kDifferenceUnreadable = QStringLiteral("読み取れません");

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

// Starting the window, on standard error before any window exists.

// Why the program cannot open its window: no display at all, or a window module it cannot load
// (reason: that the module is missing or lacks its entry point, or the dynamic loader's own words
// for a module that is there but broken).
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
inline QString windowModuleMissing(const QString& module)
{
    return QStringLiteral("%1: ファイルがありません").arg(module);
}

// The window: its buttons, labels and choosers.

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
