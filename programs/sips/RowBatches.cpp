// The hand-over of row batches under one mutex.
#include "RowBatches.h"

namespace sips {

// Passes row buffers round a loop between two threads: the producer takes an empty batch, fills it
// and publishes it, and the consumer takes it from the full queue and gives it back. One mutex
// guards both queues and the two flags, and a batch in neither queue belongs to the thread that
// took it.
RowBatches::RowBatches(std::size_t rowBytes, int rowsPerBatch, int batchCount) : batches_(static_cast<std::size_t>(batchCount))
{
    for (RowBatch& batch : batches_) {
        batch.bytes.resize(rowBytes * static_cast<std::size_t>(rowsPerBatch));
        // The row pointers are taken only after the resize, which may move the bytes.
        for (int row = 0; row < rowsPerBatch; ++row)
            batch.rows.push_back(batch.bytes.data() + rowBytes * static_cast<std::size_t>(row));
        empty_.push_back(&batch);
    }
}

RowBatch* RowBatches::takeEmpty()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return cancelled_ || !empty_.empty(); });
    if (cancelled_)
        return nullptr;
    RowBatch* batch = empty_.front();
    empty_.pop_front();
    return batch;
}

void RowBatches::publish(RowBatch* batch)
{
    {
        std::lock_guard lock(mutex_);
        full_.push_back(batch);
    }
    changed_.notify_all();
}

void RowBatches::finish()
{
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

RowBatch* RowBatches::takeFull()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return cancelled_ || finished_ || !full_.empty(); });
    // After finish() the batches still queued are handed out first; cancel() cuts them off at
    // once.
    if (cancelled_ || full_.empty())
        return nullptr;
    RowBatch* batch = full_.front();
    full_.pop_front();
    return batch;
}

void RowBatches::giveBack(RowBatch* batch)
{
    {
        std::lock_guard lock(mutex_);
        empty_.push_back(batch);
    }
    changed_.notify_all();
}

void RowBatches::cancel()
{
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
}

}  // namespace sips
