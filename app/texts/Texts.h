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
inline const QString kCopyFailed = QStringLiteral("ファイルコピー失敗");
inline const QString kDeleteFailed = QStringLiteral("ファイル削除失敗");
inline const QString kCannotCreateOutput = QStringLiteral("出力フォルダが作成できません");
inline const QString kCannotCreateOutput2 = QStringLiteral("書き込み権限のあるフォルダを選択してください");
inline const QString kInsideHost = QStringLiteral("このフォルダは選択できません");
inline const QString kInsideHost2 =
    QStringLiteral("QuadraLoomのMattes・Presetsフォルダの中や、それらを含むフォルダは選択できません");
inline const QString kHostFoldersMissing = QStringLiteral("QuadraLoomのフォルダがありません");
inline const QString kHostFoldersMissing2 = QStringLiteral("QuadraLoomが起動することを確認してから再度実行してください");

// The lock of one run at a time.
inline const QString kBusy = QStringLiteral("別のエクスポートまたはインポートが実行中です");
inline const QString kBusy2 = QStringLiteral("終わってから再度実行してください");
inline const QString kLockFailed = QStringLiteral("QuadraLoomのフォルダを使用できません");
inline QString lockFailed2(const QString& folder)
{
    return QStringLiteral("「%1」を確認してください").arg(folder);
}

// The export, into a folder or an archive.
inline const QString kExportCancelled = QStringLiteral("書き出しをキャンセルしました");
inline const QString kExportCancelledFolderRemoved = QStringLiteral("途中まで書き出したフォルダは削除しました");
inline const QString kExportCancelledFileRemoved = QStringLiteral("途中まで書き出したファイルは削除しました");
inline const QString kExportDiffers = QStringLiteral("書き出したファイルが元と一致しません");
inline QString exportDiffers2(size_t differences)
{
    return QStringLiteral("違い: %1 件。書き出しは残していません").arg(differences);
}
inline const QString kExportSucceeded = QStringLiteral("書き出しに成功しました");
inline QString exportedAsFolder(const QString& name)
{
    return QStringLiteral("「%1」のフォルダ名で書き出しました").arg(name);
}
inline QString exportedAsFile(const QString& name)
{
    return QStringLiteral("「%1」のファイル名で書き出しました").arg(name);
}

// The import, from a folder or an archive.
inline const QString kNoImportData = QStringLiteral("インポートする情報が含まれていません");
inline const QString kNoImportDataInFolder =
    QStringLiteral("選択したフォルダ内に「Mattes」「Presets」のフォルダが含まれていません");
inline const QString kNoImportDataInArchive =
    QStringLiteral("選択したアーカイブ内に「Mattes」「Presets」のフォルダが含まれていません");
inline const QString kArchiveUnreadable = QStringLiteral("アーカイブを読み込めません");
inline QString archiveUnreadable2(const QString& detail)
{
    return QStringLiteral("ZIP アーカイブとして読めません（%1）").arg(detail);
}
inline const QString kArchiveRefused = QStringLiteral("アーカイブを取り込めません");
inline QString linkAndTarget(const QString& link, const QString& target)
{
    return QStringLiteral("「%1」→「%2」").arg(link, target);
}
inline QString linkOutside2(const QString& linkAndTarget)
{
    return QStringLiteral("アーカイブの外を指すリンク %1 が含まれています。"
                          "取り込むとマスク・プリセットの外を指すため、取り込みません")
        .arg(linkAndTarget);
}
inline const QString kDeleteFirstQuestion = QStringLiteral("すでに入っているマスク・プリセットファイルを削除して取り込みみますか？");
inline const QString kDeleteFirstAnswer = QStringLiteral("削除して取込み");
inline const QString kKeepAnswer = QStringLiteral("そのまま取り込み");
inline const QString kImportCancelled = QStringLiteral("取り込みをキャンセルしました");
inline const QString kHostDataAsBefore = QStringLiteral("マスク・プリセットは元のままです");
inline const QString kImportDiffers = QStringLiteral("取り込むファイルが元と一致しません");
inline QString importDiffers2(size_t differences)
{
    return QStringLiteral("違い: %1 件。マスク・プリセットは元のままです").arg(differences);
}
// The conflicting names shown (joined already), and how many more there are (0 for none).
inline QString kindConflicts(const QStringList& shown, size_t more)
{
    QString text = QStringLiteral("同じ名前のフォルダとファイルがあるため取り込めません：「%1」").arg(shown.join(QStringLiteral("」「")));
    if (more > 0)
        text += QStringLiteral("ほか %1 件").arg(more);
    return text;
}
inline QString notSwitchedLeftIn(const QString& mattesWork, const QString& presetsWork)
{
    return QStringLiteral("取り込めなかったファイルが「%1」「%2」に残っています。次回の起動時にもう一度取り込みます")
        .arg(mattesWork, presetsWork);
}
inline const QString kImportSucceeded = QStringLiteral("取り込みに成功しました");
inline QString workFoldersLeft(const QStringList& left)
{
    return QStringLiteral("作業用フォルダ「%1」が削除できませんでした。次回の起動時に削除します")
        .arg(left.join(QStringLiteral("」「")));
}

// The start-up recovery of interrupted imports.
inline const QString kRecoveryFailed = QStringLiteral("前回中断された取り込みの後片付けができませんでした");
inline QString leftBehind(const QStringList& paths)
{
    return QStringLiteral("「%1」が残っています").arg(paths.join(QStringLiteral("」「")));
}
inline const QString kRecoveryFinished = QStringLiteral("前回中断された取り込みを完了しました");
inline const QString kRecoveryUndone = QStringLiteral("前回中断された取り込みを取り消しました");
inline const QString kRecoveryUndone2 = QStringLiteral("マスク・プリセットは取り込み前の状態に戻っています");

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
                             const QString& bytesTotal, const QString& timeLeft)
{
    return QStringLiteral("%1\n%2 / %3 ファイル\n%4 / %5\n%6")
        .arg(phase)
        .arg(filesDone)
        .arg(filesTotal)
        .arg(bytesDone, bytesTotal, timeLeft);
}
// The command line's one line; percent is right-aligned in three places.
inline QString progressLine(const QString& phase, int percent, qint64 filesDone, qint64 filesTotal,
                            const QString& bytesPerSecond, const QString& timeLeft)
{
    return QStringLiteral("%1  %2%  %3/%4 ファイル  %5/s  %6")
        .arg(phase)
        .arg(percent, 3)
        .arg(filesDone)
        .arg(filesTotal)
        .arg(bytesPerSecond, timeLeft);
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

// The window: its buttons, labels and choosers.

}  // namespace Texts
