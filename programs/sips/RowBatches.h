// A small, fixed set of row buffers handed between the thread that decodes and the thread that
// filters, so the two work at once while memory stays at a few batches of rows.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace sips {

struct RowBatch {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t*> rows;  // pointers into bytes, one a row
    int count = 0;                    // rows filled
};

class RowBatches {
public:
    RowBatches(std::size_t rowBytes, int rowsPerBatch, int batchCount);

    // The producer's side: an empty batch to fill (waiting for one to come back), then publish().
    // Null once cancelled.
    [[nodiscard]] RowBatch* takeEmpty();
    void publish(RowBatch* batch);
    // No more batches will be published.
    void finish();

    // The consumer's side: the next filled batch in order, then giveBack(). Null after the last
    // one, or once cancelled.
    [[nodiscard]] RowBatch* takeFull();
    void giveBack(RowBatch* batch);

    // Either side gives up: every waiting and later take returns null.
    void cancel();

private:
    std::vector<RowBatch> batches_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<RowBatch*> empty_;
    std::deque<RowBatch*> full_;
    bool finished_ = false;
    bool cancelled_ = false;
};

}  // namespace sips
