// How many threads a piece of work may spread over: the processors this process may run on.
#pragma once

#include <QThread>

#include <algorithm>
#include <cstddef>

namespace platform {

// The processors this process may run on, at least 1: its affinity mask, which `taskset` and a
// container's cpuset narrow, not every processor the machine has (std::thread::hardware_concurrency).
[[nodiscard]] inline size_t usableProcessors()
{
    return size_t(std::max(QThread::idealThreadCount(), 1));
}

// The threads, the caller's included, for work that is worth at most `most` of them: one for each
// usable processor, between 1 and most.
[[nodiscard]] inline size_t threadsWorthStarting(size_t most)
{
    return std::clamp<size_t>(usableProcessors(), 1, std::max<size_t>(most, 1));
}

}  // namespace platform
