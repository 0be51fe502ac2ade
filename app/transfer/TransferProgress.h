// How far an export or import has got, shared between the thread that runs it and the threads that
// show it: the totals from scans of the sources, the progress from scans of the folders the copies
// land in while they run.
#pragma once

#include "Conversation.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace Transfer {

struct ProgressSnapshot {
    Phase phase = Phase::Preparing;
    qint64 filesDone = 0;
    qint64 filesTotal = 0;
    quint64 bytesDone = 0;
    quint64 bytesTotal = 0;
    double bytesPerSecond = 0;          // bytes landed so far over the time the copies have run
    std::optional<qint64> secondsLeft;  // once anything has landed: secondsLeftAtPace
};

// What a file costs a copy besides its bytes: creating, opening, closing and naming it take cp
// system calls whatever its size, about as long as copying this much where the data goes to the
// page cache. Progress weighs each file so, so that thousands of small or empty files move the
// bar and count in the time left as they count in the copy.
inline constexpr quint64 kBytesWorthOfAFile = quint64(64) * 1024;

// The share of the copying done, 0 to 1: the bytes and the weight of the files done over those of
// all (what landed beyond the totals, files added meanwhile, counts as all); 0 while there is
// nothing to copy.
[[nodiscard]] double shareDone(const ProgressSnapshot& snapshot);

// The time left when the rest of the copying goes at the pace of what was done (bytes and files
// weighed as shareDone weighs them) in secondsElapsed, rounded to a second; none before anything
// was done.
[[nodiscard]] std::optional<qint64> secondsLeftAtPace(const ProgressSnapshot& snapshot, double secondsElapsed);

class TransferProgress {
public:
    TransferProgress() = default;
    TransferProgress(const TransferProgress&) = delete;
    TransferProgress& operator=(const TransferProgress&) = delete;
    ~TransferProgress();

    // The copies begin: counts the files of the sources and adds up their sizes (BrenvoPath's
    // fileCount and allFilesSize), then keeps measuring the landing folders the same way on a
    // thread of its own until the phase changes, often enough to show progress and rarely enough
    // that the measuring costs the copy next to nothing.
    void copyStarting(const QStringList& sources, const QStringList& landingFolders);

    // The totals of a copy whose sources were not measured (copyStarting with none).
    void copyTotalsKnown(qint64 filesTotal, quint64 bytesTotal);

    // What the copy itself says it has done, for a copy whose landing folders are not measured
    // (copyStarting with none). Never backwards.
    void copyProgressed(qint64 filesDone, quint64 bytesDone);

    // A later phase: the measuring stops, and what landed last counts as all of it.
    void phaseChanged(Phase phase);

    // The latest measure. Any thread.
    [[nodiscard]] ProgressSnapshot snapshot() const;

private:
    void measure(const std::stop_token& stop);
    void stopMeasuring();

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    ProgressSnapshot latest_;
    QStringList landingFolders_;
    std::chrono::steady_clock::time_point copyStart_;
    std::jthread measurer_;
};

}  // namespace Transfer
