// The export and import steps, with their command lines and texts.
#include "Transfer.h"

#include "KeptEntries.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/ShellQuoting.h"
#include "text/BrenvoPath.h"
#include "tool/Tool+Shell.h"

namespace Transfer {

// Copies the two host folders out to a fresh export folder, or the entries of an export back into
// them, by running cp through the shell. Both directions build their command lines with the
// quoting helpers, run the Mattes copy before the Presets copy, and report through the
// Conversation they are given. An import also brackets its copies with two KeptEntries, which must
// be settled, by discard or putBack, before the outcome is told.
const QString kExportFolderName = QStringLiteral("QLMaskPresetData");
const QString kMattesFolderName = QStringLiteral("Mattes");
const QString kPresetsFolderName = QStringLiteral("Presets");

namespace {

const QString kCopyFailedMsg = QStringLiteral("ファイルコピー失敗");
const QString kNoMsg2 = QStringLiteral("");

// A shell result counts as success when it is not null; the exit status is never read.
bool ranCleanly(const QString& commandLine)
{
    return !Tool::simpleShell(commandLine).isNull();
}

}  // namespace

QString firstFreeExportFolder(const QString& destination)
{
    // The bare name is tried first and the suffixes start at 2: with "QLMaskPresetData" and
    // "QLMaskPresetData-2" taken, the loop ends on "QLMaskPresetData-3".
    const QString basePath = platform::joinPath(destination, kExportFolderName);
    QString candidate = basePath;
    // A dangling link follows to nothing, yet its name cannot be made into a folder either.
    const auto taken = [](const QString& path) {
        return BrenvoPath::isFolderOrFilePath(path) || platform::itemKindNoFollow(path) != platform::ItemKind::Missing;
    };
    for (int counter = 2; taken(candidate); ++counter)
        candidate = basePath + u'-' + QString::number(counter);  // no arg(): the path may hold "%1"
    return candidate;
}

QString exportCopyCommandLine(const QString& hostFolder, const QString& exportFolder)
{
    // Both paths go into one arg() call, which fills the places in a single pass, so a "%2" inside
    // the first path is not replaced by the second. The slash after the export folder makes cp
    // take it as a directory to copy into.
    return QStringLiteral("cp -r -f -H %1 %2")
        .arg(platform::quoteForShell(hostFolder), platform::quoteForShell(exportFolder + u'/'));
}

QString importCopyCommandLine(const QString& sourceFolder, const QString& hostFolder)
{
    // The slash belongs to the quoted source path and the "*" follows the closing quote, so the
    // shell expands it to the entries inside the folder, not to the folder itself.
    return QStringLiteral("cp -r -f -t %1 %2*")
        .arg(platform::quoteForShell(hostFolder + u'/'), platform::quoteForShell(sourceFolder + u'/'));
}

void exportInto(const QString& destination, const HostFolders& host, Conversation& conversation)
{
    const QString exportFolder = firstFreeExportFolder(destination);
    // Nothing has been copied yet, so a folder that cannot be made ends the export here.
    if (!BrenvoPath::createFolder(exportFolder)) {
        conversation.tell(Outcome::Failure, QStringLiteral("出力フォルダが作成できません"),
                          QStringLiteral("書き込み権限のあるフォルダを選択してください"));
        return;
    }
    // The presets are copied only when the masks were.
    const bool copied = ranCleanly(exportCopyCommandLine(host.mattes, exportFolder)) &&
                        ranCleanly(exportCopyCommandLine(host.presets, exportFolder));
    if (copied)
        conversation.tell(Outcome::Success, QStringLiteral("書き出しに成功しました"),
                          QStringLiteral("「%1」のフォルダ名で書き出しました").arg(platform::lastPathComponent(exportFolder)));
    else
        conversation.tell(Outcome::Failure, kCopyFailedMsg, kNoMsg2);
}

void importFrom(const QString& source, const HostFolders& host, Conversation& conversation)
{
    const QString sourceMattes = platform::joinPath(source, kMattesFolderName);
    const QString sourcePresets = platform::joinPath(source, kPresetsFolderName);
    // Both folders are required before the question is asked, so a wrong source leaves the host
    // folders untouched.
    if (!BrenvoPath::isFolderPath(sourceMattes) || !BrenvoPath::isFolderPath(sourcePresets)) {
        conversation.tell(Outcome::Failure, QStringLiteral("インポートする情報が含まれていません"),
                          QStringLiteral("選択したフォルダ内に「Mattes」「Presets」のフォルダが含まれていません"));
        return;
    }

    const bool deleteFirst = conversation.ask(QStringLiteral("すでに入っているマスク・プリセットファイルを削除して取り込みみますか？"),
                                              kNoMsg2, QStringLiteral("削除して取込み"),
                                              QStringLiteral("そのまま取り込み"));
    // Each host folder has its own keeper; entries are put aside only if the user chose to delete
    // first.
    KeptEntries keptMattes(host.mattes);
    KeptEntries keptPresets(host.presets);
    // Stays false both when the user declined the delete and when it failed. Either way the copy
    // adds to what is there, and nothing is left to settle afterwards.
    bool deleted = false;
    if (deleteFirst) {
        // The && skips the presets when the masks could not be kept aside, yet the undo below
        // calls putBack on both keepers, so putBack must cope with a keeper that put nothing
        // aside.
        deleted = keptMattes.keepAside() && keptPresets.keepAside();
        if (!deleted) {
            // All or nothing: a delete that did not finish is undone before the copy runs.
            [[maybe_unused]] const bool presetsBack = keptPresets.putBack();
            [[maybe_unused]] const bool mattesBack = keptMattes.putBack();
            conversation.tell(Outcome::Failure, QStringLiteral("ファイル削除失敗"), kNoMsg2);
        }
    }

    const bool copied = ranCleanly(importCopyCommandLine(sourceMattes, host.mattes)) &&
                        ranCleanly(importCopyCommandLine(sourcePresets, host.presets));
    // The discard results are dropped, so old entries that cannot be removed do not turn a
    // finished import into a failure.
    if (deleted) {
        if (copied) {
            [[maybe_unused]] const bool mattesGone = keptMattes.discard();
            [[maybe_unused]] const bool presetsGone = keptPresets.discard();
        } else {
            // Both folders go back even if only the presets copy failed; otherwise new masks would
            // stand beside old presets.
            [[maybe_unused]] const bool mattesBack = keptMattes.putBack();
            [[maybe_unused]] const bool presetsBack = keptPresets.putBack();
        }
    }
    if (copied)
        conversation.tell(Outcome::Success, QStringLiteral("取り込みに成功しました"), kNoMsg2);
    else
        conversation.tell(Outcome::Failure, kCopyFailedMsg, kNoMsg2);
}

}  // namespace Transfer
