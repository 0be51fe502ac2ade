// The import's small pool of threads, and the first failure among its items.
#include "WorkPool.h"

#include "platform/system/Processors.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace Transfer {
namespace {

// More threads than this gain nothing on one disk: the moves and deletions wait on the file
// system's journal, not on the processors.
constexpr size_t kMostThreads = 8;

// Set while a thread runs a work item, so that a batch handed in from inside one runs inline
// instead of waiting for threads that are all busy with the outer batch.
thread_local bool insideWorkItem = false;

}  // namespace

struct WorkPool::Batch {
    const std::function<void(size_t)>* work = nullptr;
    size_t count = 0;
    std::atomic<size_t> next{0};
};

WorkPool::WorkPool()
{
    helpersWanted_ = platform::threadsWorthStarting(kMostThreads) - 1;
}

WorkPool::~WorkPool()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    batchReady_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
}

void WorkPool::runItems(Batch& batch)
{
    const bool outer = insideWorkItem;
    insideWorkItem = true;
    for (size_t index = batch.next.fetch_add(1); index < batch.count; index = batch.next.fetch_add(1))
        (*batch.work)(index);
    insideWorkItem = outer;
}

void WorkPool::startHelpers()
{
    if (!helpers_.empty())
        return;
    helpers_.reserve(helpersWanted_);
    for (size_t started = 0; started < helpersWanted_; ++started) {
        try {
            helpers_.emplace_back([this] { helperLoop(); });
        } catch (const std::system_error&) {
            // The threads there are share the work; with none the caller does it alone.
            break;
        }
    }
}

void WorkPool::helperLoop()
{
    std::unique_lock lock(mutex_);
    std::uint64_t seen = 0;
    while (true) {
        batchReady_.wait(lock, [&] { return stopping_ || (current_ != nullptr && generation_ != seen); });
        if (stopping_)
            return;
        seen = generation_;
        Batch& batch = *current_;
        ++busy_;
        lock.unlock();
        runItems(batch);
        lock.lock();
        if (--busy_ == 0)
            helpersDone_.notify_all();
    }
}

void WorkPool::forEach(size_t count, const std::function<void(size_t)>& work)
{
    Batch batch;
    batch.work = &work;
    batch.count = count;
    if (count < kInlineBelow || insideWorkItem || helpersWanted_ == 0) {
        runItems(batch);
        return;
    }
    startHelpers();
    {
        const std::lock_guard lock(mutex_);
        current_ = &batch;
        ++generation_;
    }
    batchReady_.notify_all();
    runItems(batch);
    // Every index is taken; a helper that has not joined by now finds no batch and goes back to
    // waiting, and the ones that joined are waited for, since batch lives on this stack.
    std::unique_lock lock(mutex_);
    current_ = nullptr;
    helpersDone_.wait(lock, [&] { return busy_ == 0; });
}

void FirstFailure::offer(size_t index, platform::Status failure)
{
    const std::lock_guard lock(mutex_);
    if (!any_ || index < index_) {
        any_ = true;
        index_ = index;
        failure_ = std::move(failure);
    }
}

platform::Status FirstFailure::take()
{
    const std::lock_guard lock(mutex_);
    any_ = false;
    return std::exchange(failure_, platform::Status::success());
}

}  // namespace Transfer
