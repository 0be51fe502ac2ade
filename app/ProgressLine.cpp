// The progress line: "\r", the text, and the rest of the old line erased.
#include "ProgressLine.h"

#include "ConsoleOutput.h"
#include "transfer/ProgressText.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace CommandLine {
namespace {

// A pause of 250 ms gives at most about four redraws a second.
constexpr std::chrono::milliseconds kRedrawPause{250};
const QByteArray kEraseLine = QByteArrayLiteral("\r\x1b[K");

}  // namespace

TerminalProgressLine::TerminalProgressLine(const Transfer::TransferProgress& progress, std::FILE* terminal)
    : progress_(progress), terminal_(terminal)
{
}

TerminalProgressLine::~TerminalProgressLine()
{
    stop();
}

void TerminalProgressLine::start()
{
    // A call while the thread runs changes nothing; after stop() has joined it, a new one can
    // start.
    if (drawer_.joinable())
        return;
    drawer_ = std::jthread([this](const std::stop_token& stop) {
        // This mutex guards no data; the wait merely needs a lock. The predicate is always false,
        // so only the timeout or a stop request ends the pause.
        std::mutex mutex;
        std::condition_variable_any pause;
        std::unique_lock lock(mutex);
        while (!stop.stop_requested()) {
            draw();
            pause.wait_for(lock, stop, kRedrawPause, [] { return false; });
        }
    });
}

void TerminalProgressLine::stop()
{
    if (!drawer_.joinable())
        return;
    drawer_.request_stop();
    // Joining before the erase ensures that no late draw puts the line back.
    drawer_.join();
    writeBytes(terminal_, kEraseLine);
}

void TerminalProgressLine::draw()
{
    writeBytes(terminal_, kEraseLine + Transfer::progressLine(progress_.snapshot()).toUtf8());
}

}  // namespace CommandLine
