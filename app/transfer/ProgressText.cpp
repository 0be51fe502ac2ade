// Progress texts.
#include "ProgressText.h"

#include "texts/Texts.h"

#include "tool/Tool.h"

#include <algorithm>

namespace Transfer {

// Turns a progress snapshot into the texts shown to the user. Both the multi-fact label and the
// single line give the bare phase name outside copying, and add counts, sizes or speed and the
// time left only while copying.
QString phaseLabel(Phase phase)
{
    switch (phase) {
        case Phase::Preparing:
            return Texts::kPhasePreparing;
        case Phase::Copying:
            return Texts::kPhaseCopying;
        case Phase::Verifying:
            return Texts::kPhaseVerifying;
        case Phase::Switching:
            return Texts::kPhaseSwitching;
        case Phase::Finishing:
            return Texts::kPhaseFinishing;
    }
    return {};
}

int percentDone(const ProgressSnapshot& snapshot)
{
    double share = shareDone(snapshot);
    // With both totals zero there is no work to measure, so the phases after copying count as
    // complete.
    if (snapshot.filesTotal == 0 && snapshot.bytesTotal == 0 && snapshot.phase != Phase::Preparing &&
        snapshot.phase != Phase::Copying)
        share = 1;
    // The cast drops the fraction, so a share of 0.999 shows 99 and 100 appears only at a full
    // share.
    return std::clamp(int(share * 100), 0, 100);
}

QString timeLeftText(const ProgressSnapshot& snapshot)
{
    if (!snapshot.secondsLeft)
        return Texts::kTimeLeftUnknown;
    const qint64 seconds = *snapshot.secondsLeft;
    // 65 seconds give "1:05": only the seconds are padded here.
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg(seconds / 60 % 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (seconds < 3600)
        return Texts::timeLeft(minutesAndSeconds);
    // 3723 seconds give 1 hour and "2:03", which is padded to "02:03" because hours now stand
    // before it.
    return Texts::timeLeftWithHours(seconds / 3600, minutesAndSeconds.rightJustified(5, QLatin1Char('0')));
}

QString progressLabel(const ProgressSnapshot& snapshot)
{
    if (snapshot.phase != Phase::Copying)
        return phaseLabel(snapshot.phase);
    // The done counts are capped at their totals, so the label never shows more done than there
    // is.
    return Texts::progressLabel(phaseLabel(snapshot.phase), std::min(snapshot.filesDone, snapshot.filesTotal),
                                snapshot.filesTotal,
                                Tool::autoDataByteStringWithByte(double(std::min(snapshot.bytesDone, snapshot.bytesTotal))),
                                Tool::autoDataByteStringWithByte(double(snapshot.bytesTotal)), timeLeftText(snapshot));
}

QString progressLine(const ProgressSnapshot& snapshot)
{
    if (snapshot.phase != Phase::Copying)
        return phaseLabel(snapshot.phase);
    return Texts::progressLine(phaseLabel(snapshot.phase), percentDone(snapshot),
                               std::min(snapshot.filesDone, snapshot.filesTotal), snapshot.filesTotal,
                               Tool::autoDataByteStringWithByte(snapshot.bytesPerSecond), timeLeftText(snapshot));
}

}  // namespace Transfer
