// The system beep through Qt Widgets, counted for whoever listens.
#include "platform/widgets/Beep.h"

#include <QApplication>

#include <algorithm>
#include <vector>

namespace platform BRENVO_EXPORT {
namespace {

std::vector<BeepCounter*>& beepCounters()
{
    static std::vector<BeepCounter*> counters;  // main thread only, like every widget call
    return counters;
}

}  // namespace

void beep()
{
    for (BeepCounter* counter : beepCounters())
        ++counter->count_;
    QApplication::beep();
}

BeepCounter::BeepCounter()
{
    beepCounters().push_back(this);
}

BeepCounter::~BeepCounter()
{
    auto& counters = beepCounters();
    counters.erase(std::remove(counters.begin(), counters.end(), this), counters.end());
}

}  // namespace platform
