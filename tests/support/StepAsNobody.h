// Runs one step of a test as the unprivileged user nobody, so that a test running as root can
// show what belongs to the user who made it.
#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

namespace testsupport {

// The argument handed to the step when this run of the test program is the step (see
// runStepAsNobody), else a null text. A test with a step asks this first and, when it is set,
// does only its step on that argument and returns.
[[nodiscard]] QString stepArgument();

struct StepRun {
    QString skipReason;  // not empty when the step could not be run as nobody
    int exitCode = -1;   // the re-run test program's: 0 when the step's expectations held
    QString output;      // what it printed, for the message of a failure
    uid_t user = 0;      // the ids the step ran with: nobody's, and the group nogroup
    gid_t group = 0;
};

// Runs the current test again in a child of this test program, started through setpriv as
// nobody:nogroup without supplementary groups, with argument for stepArgument(). Only root may
// become another user; otherwise, and without setpriv or those two names, skipReason says why.
[[nodiscard]] StepRun runStepAsNobody(const QString& argument);

struct ItemOwner {
    uid_t user = 0;
    gid_t group = 0;
    bool operator==(const ItemOwner&) const = default;
};

// The user and group the item at path belongs to (lstat); nullopt when it cannot be asked.
[[nodiscard]] std::optional<ItemOwner> ownerOf(const QString& path);

}  // namespace testsupport
