// Transfer progress: scans of the sources once and of the landing folders over and over.
#include "TransferProgress.h"

#include "files/BrenvoPath.h"
#include "platform/system/DirectoryWalk.h"

#include <algorithm>

namespace Transfer {
namespace {

using Clock = std::chrono::steady_clock;

// Measuring again this soon at the earliest, and at most this share of the time.
constexpr std::chrono::milliseconds kShortestPause{200};
constexpr int kPauseToScan = 20;

struct Measure {
    qint64 files = 0;
    quint64 bytes = 0;
};

// The library's own measures of the sources.
Measure measureSources(const QStringList& folders)
{
    Measure measure;
    for (const QString& folder : folders) {
        measure.files += BrenvoPath::fileCount(folder);
        // A folder that is not there holds nothing; allFilesSize would give its own size.
        if (BrenvoPath::isFolderPath(folder))
            measure.bytes += BrenvoPath::allFilesSize(folder);
    }
    return measure;
}

// The same measures of the landing folders in one walk rather than two, since they are taken
// again and again while the copies write there: the files that fileCount counts (a name without a
// leading ".", something other than a folder where a link leads) and the sizes allFilesSize adds
// (a link's own). A folder that is not there yet holds nothing.
Measure measureLanded(const QStringList& folders)
{
    Measure measure;
    for (const QString& folder : folders) {
        (void)platform::walkTree(folder, [&](const platform::WalkEntry& entry) {
            if (entry.kind() != platform::ItemKind::Folder && entry.kind() != platform::ItemKind::Missing &&
                entry.name().front() != '.') {
                ++measure.files;
                measure.bytes += entry.ownSize().value_or(0);
            }
            return platform::WalkStep::Continue;
        });
    }
    return measure;
}

// The copying a count stands for, in bytes.
double weighed(qint64 files, quint64 bytes)
{
    return double(bytes) + double(std::max<qint64>(files, 0)) * double(kBytesWorthOfAFile);
}

}  // namespace

double shareDone(const ProgressSnapshot& snapshot)
{
    const double total = weighed(snapshot.filesTotal, snapshot.bytesTotal);
    if (total <= 0)
        return 0;
    const double done =
        weighed(std::min(snapshot.filesDone, snapshot.filesTotal), std::min(snapshot.bytesDone, snapshot.bytesTotal));
    return std::clamp(done / total, 0.0, 1.0);
}

std::optional<qint64> secondsLeftAtPace(const ProgressSnapshot& snapshot, double secondsElapsed)
{
    const double share = shareDone(snapshot);
    if (share <= 0 || secondsElapsed <= 0)
        return std::nullopt;
    return qint64(secondsElapsed * (1 - share) / share + 0.5);
}

TransferProgress::~TransferProgress()
{
    stopMeasuring();
}

void TransferProgress::copyStarting(const QStringList& sources, const QStringList& landingFolders)
{
    const Measure total = measureSources(sources);
    stopMeasuring();
    {
        const std::lock_guard lock(mutex_);
        latest_ = ProgressSnapshot{};
        latest_.phase = Phase::Copying;
        latest_.filesTotal = total.files;
        latest_.bytesTotal = total.bytes;
        landingFolders_ = landingFolders;
        copyStart_ = Clock::now();
    }
    // Without landing folders the copy reports its own progress (copyProgressed).
    if (!landingFolders.isEmpty())
        measurer_ = std::jthread([this](const std::stop_token& stop) { measure(stop); });
}

void TransferProgress::copyTotalsKnown(qint64 filesTotal, quint64 bytesTotal)
{
    const std::lock_guard lock(mutex_);
    if (latest_.phase != Phase::Copying)
        return;
    latest_.filesTotal = filesTotal;
    latest_.bytesTotal = bytesTotal;
}

void TransferProgress::copyProgressed(qint64 filesDone, quint64 bytesDone)
{
    const std::lock_guard lock(mutex_);
    if (latest_.phase != Phase::Copying)
        return;
    latest_.filesDone = std::max(latest_.filesDone, filesDone);
    latest_.bytesDone = std::max(latest_.bytesDone, bytesDone);
    const double seconds = std::chrono::duration<double>(Clock::now() - copyStart_).count();
    latest_.bytesPerSecond = seconds > 0 ? double(latest_.bytesDone) / seconds : 0;
    if (const std::optional<qint64> left = secondsLeftAtPace(latest_, seconds))
        latest_.secondsLeft = left;
}

void TransferProgress::phaseChanged(Phase phase)
{
    stopMeasuring();
    const std::lock_guard lock(mutex_);
    if (latest_.phase == Phase::Copying) {
        // The copies are over: whatever landed is the whole of them.
        latest_.filesTotal = std::max(latest_.filesTotal, latest_.filesDone);
        latest_.bytesTotal = std::max(latest_.bytesTotal, latest_.bytesDone);
        latest_.filesDone = latest_.filesTotal;
        latest_.bytesDone = latest_.bytesTotal;
        latest_.secondsLeft = 0;
    }
    latest_.phase = phase;
}

ProgressSnapshot TransferProgress::snapshot() const
{
    const std::lock_guard lock(mutex_);
    return latest_;
}

void TransferProgress::measure(const std::stop_token& stop)
{
    QStringList folders;
    {
        const std::lock_guard lock(mutex_);
        folders = landingFolders_;
    }
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        lock.unlock();
        const Clock::time_point scanStart = Clock::now();
        const Measure landed = measureLanded(folders);
        const Clock::time_point scanEnd = Clock::now();
        lock.lock();
        if (stop.stop_requested())
            break;
        // Never backwards: the landing folders only fill while the copies run, and what empties
        // them (a cancel, a failure) ends the copying.
        latest_.filesDone = std::max(latest_.filesDone, landed.files);
        latest_.bytesDone = std::max(latest_.bytesDone, landed.bytes);
        const double seconds = std::chrono::duration<double>(scanEnd - copyStart_).count();
        latest_.bytesPerSecond = seconds > 0 ? double(latest_.bytesDone) / seconds : 0;
        if (const std::optional<qint64> left = secondsLeftAtPace(latest_, seconds))
            latest_.secondsLeft = left;
        const auto pause = std::max<Clock::duration>(kShortestPause, (scanEnd - scanStart) * kPauseToScan);
        wake_.wait_for(lock, stop, pause, [] { return false; });
    }
}

void TransferProgress::stopMeasuring()
{
    if (measurer_.joinable()) {
        measurer_.request_stop();
        measurer_.join();
    }
}

}  // namespace Transfer
