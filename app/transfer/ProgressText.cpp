// Progress texts.
#include "ProgressText.h"

#include "tool/Tool.h"

#include <algorithm>

namespace Transfer {

QString phaseLabel(Phase phase)
{
    switch (phase) {
        case Phase::Preparing:
            return QStringLiteral("準備中");
        case Phase::Copying:
            return QStringLiteral("コピー中");
        case Phase::Verifying:
            return QStringLiteral("検証中");
        case Phase::Switching:
            return QStringLiteral("切り替え中");
        case Phase::Finishing:
            return QStringLiteral("後片付け中");
    }
    return {};
}

int percentDone(const ProgressSnapshot& snapshot)
{
    double share = shareDone(snapshot);
    if (snapshot.filesTotal == 0 && snapshot.bytesTotal == 0 && snapshot.phase != Phase::Preparing &&
        snapshot.phase != Phase::Copying)
        share = 1;
    return std::clamp(int(share * 100), 0, 100);
}

QString timeLeftText(const ProgressSnapshot& snapshot)
{
    if (!snapshot.secondsLeft)
        return QStringLiteral("残り時間を計算中");
    const qint64 seconds = *snapshot.secondsLeft;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg(seconds / 60 % 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (seconds < 3600)
        return QStringLiteral("残り %1").arg(minutesAndSeconds);
    return QStringLiteral("残り %1:%2").arg(seconds / 3600).arg(minutesAndSeconds.rightJustified(5, QLatin1Char('0')));
}

QString progressLabel(const ProgressSnapshot& snapshot)
{
    if (snapshot.phase != Phase::Copying)
        return phaseLabel(snapshot.phase);
    return QStringLiteral("%1\n%2 / %3 ファイル\n%4 / %5\n%6")
        .arg(phaseLabel(snapshot.phase))
        .arg(std::min(snapshot.filesDone, snapshot.filesTotal))
        .arg(snapshot.filesTotal)
        .arg(Tool::autoDataByteStringWithByte(double(std::min(snapshot.bytesDone, snapshot.bytesTotal))),
             Tool::autoDataByteStringWithByte(double(snapshot.bytesTotal)), timeLeftText(snapshot));
}

QString progressLine(const ProgressSnapshot& snapshot)
{
    if (snapshot.phase != Phase::Copying)
        return phaseLabel(snapshot.phase);
    return QStringLiteral("%1  %2%  %3/%4 ファイル  %5/s  %6")
        .arg(phaseLabel(snapshot.phase))
        .arg(percentDone(snapshot), 3)
        .arg(std::min(snapshot.filesDone, snapshot.filesTotal))
        .arg(snapshot.filesTotal)
        .arg(Tool::autoDataByteStringWithByte(snapshot.bytesPerSecond), timeLeftText(snapshot));
}

}  // namespace Transfer
