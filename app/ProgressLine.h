// The command line's progress: one line on a terminal, rewritten in place while the copies run.
#pragma once

#include "transfer/TransferProgress.h"

#include <cstdio>
#include <thread>

namespace CommandLine {

class TerminalProgressLine {
public:
    // Draws on terminal, which must be a terminal; nothing is drawn before start().
    TerminalProgressLine(const Transfer::TransferProgress& progress, std::FILE* terminal);
    ~TerminalProgressLine();
    TerminalProgressLine(const TerminalProgressLine&) = delete;
    TerminalProgressLine& operator=(const TerminalProgressLine&) = delete;

    // Draws the line now and then a few times a second, on a thread of its own.
    void start();

    // Stops drawing and clears the line, so that what is written next starts on a clean one.
    void stop();

private:
    void draw();

    const Transfer::TransferProgress& progress_;
    std::FILE* terminal_;
    std::jthread drawer_;
};

}  // namespace CommandLine
