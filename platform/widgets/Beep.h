// The system beep, and a counter of beeps for tests.
#pragma once

#include "brenvo/Export.h"

namespace platform BRENVO_EXPORT {

// Sounds the system beep once.
void beep();

// Counts the beeps sounded while it lives, so a test can tell how many there were.
class BeepCounter {
public:
    BeepCounter();
    ~BeepCounter();
    BeepCounter(const BeepCounter&) = delete;
    BeepCounter& operator=(const BeepCounter&) = delete;

    // The beeps sounded since this counter was made.
    [[nodiscard]] int count() const { return count_; }

private:
    friend void beep();
    int count_ = 0;
};

}  // namespace platform
