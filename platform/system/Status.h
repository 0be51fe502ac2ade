// The outcome of a fallible platform call: success, or the errno and a message that say why not.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace platform BRENVO_EXPORT {

// The outcome of a call into the system: success, or the errno and what failed.
struct [[nodiscard]] Status {
    int error = 0;    // errno of the failing call; 0 on success
    QString message;  // what failed, for logs and tests

    // A success, and a failure with errorNumber (-1 for 0, so that it never reads as a success).
    static Status success() { return {}; }
    static Status failure(int errorNumber, const QString& what) { return {errorNumber == 0 ? -1 : errorNumber, what}; }

    // True for a success.
    bool ok() const { return error == 0; }
    explicit operator bool() const { return ok(); }
};

// Builds a failure from the current errno, naming the call and the path it was given.
Status errnoStatus(const char* call, const QString& path);

}  // namespace platform
