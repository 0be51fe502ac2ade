// The command line's exit statuses, which its commands return and its help lists.
#pragma once

namespace CommandLine {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitReportedFailure = 1;
inline constexpr int kExitBadUsage = 2;
inline constexpr int kExitCancelled = 130;  // as a shell reports a program ended by Ctrl-C

}  // namespace CommandLine
