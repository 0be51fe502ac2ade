// A few threads that share out the items of one batch at a time with the thread that hands the
// batch in: for the import's moves and deletions, whose cost on the disk is mostly paid after each
// call has let go of the folder's lock, so that several in flight overlap.
#pragma once

#include "platform/system/Status.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Transfer {

class WorkPool {
public:
    // Batches of fewer items than this run on the calling thread alone: starting threads costs
    // more than a few dozen renames save.
    static constexpr size_t kInlineBelow = 64;

    // Up to eight threads in all, the caller included, never more than the processors it may run
    // on. None is started until the first batch that is not run inline.
    WorkPool();
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // How many threads share a batch, the caller included.
    [[nodiscard]] size_t threads() const { return helpersWanted_ + 1; }

    // Calls work(index) once for every index below count and returns when every call has
    // returned. The calls run on the pool's threads and on the calling thread, in no set order;
    // a small batch (below kInlineBelow), or one handed in from inside a work item, runs in order
    // on the calling thread. work must not throw.
    void forEach(size_t count, const std::function<void(size_t)>& work);

private:
    struct Batch;

    void startHelpers();
    void helperLoop();
    static void runItems(Batch& batch);

    size_t helpersWanted_ = 0;
    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable batchReady_;
    std::condition_variable helpersDone_;
    Batch* current_ = nullptr;
    std::uint64_t generation_ = 0;
    size_t busy_ = 0;
    bool stopping_ = false;
};

// The failure of the lowest index among those offered from several threads: what one pass over
// the items in order reports when it goes on past a failure and keeps the first.
class FirstFailure {
public:
    void offer(size_t index, platform::Status failure);
    // Success when nothing was offered.
    [[nodiscard]] platform::Status take();

private:
    std::mutex mutex_;
    bool any_ = false;
    size_t index_ = 0;
    platform::Status failure_ = platform::Status::success();
};

}  // namespace Transfer
