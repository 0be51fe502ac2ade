// The outcome of a fallible call that gives something back: the value, or the Status that says
// why there is none, so that the reason travels with the answer instead of being rebuilt from an
// errno that a later call may have changed.
#pragma once

#include "brenvo/Export.h"

#include "platform/system/Status.h"

#include <QString>

#include <optional>
#include <utility>

namespace platform BRENVO_EXPORT {

// A value of type T, or the failure (errno and message) that kept the call from making one. Built
// implicitly from either, so that a function returns `value` or `errnoStatus("open", path)`
// alike. A failure given as a success (error 0) still reads as a failure, with error -1, since
// without a value there is nothing to read as a success. Result<void> is the form for calls with
// nothing to give back.
//
//     Result<HeldFolder> folder = HeldFolder::open(path);
//     if (!folder)
//         return folder.status();  // "open(/the/path): No such file or directory"
//     use(*folder);
template <typename T>
class [[nodiscard]] Result {
public:
    // A success that holds value.
    Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)

    // A failure that says why.
    Result(Status failure)  // NOLINT(google-explicit-constructor)
        : status_(failure.ok() ? Status::failure(-1, QStringLiteral("a failure without a reason")) : std::move(failure))
    {
    }

    // True when there is a value.
    [[nodiscard]] bool ok() const { return value_.has_value(); }
    // The same as ok().
    explicit operator bool() const { return ok(); }

    // The success, or the failure with its errno and message.
    [[nodiscard]] const Status& status() const { return status_; }
    // The errno of the failure; 0 on success.
    [[nodiscard]] int error() const { return status_.error; }

    // The value; only on success.
    [[nodiscard]] T& value() & { return *value_; }
    // The value; only on success.
    [[nodiscard]] const T& value() const& { return *value_; }
    // The value, moved out; only on success.
    [[nodiscard]] T value() && { return std::move(*value_); }

    // The value; only on success.
    [[nodiscard]] T& operator*() & { return *value_; }
    // The value; only on success.
    [[nodiscard]] const T& operator*() const& { return *value_; }
    // The value, moved out; only on success.
    [[nodiscard]] T operator*() && { return std::move(*value_); }
    // A member of the value; only on success.
    [[nodiscard]] T* operator->() { return &*value_; }
    // A member of the value; only on success.
    [[nodiscard]] const T* operator->() const { return &*value_; }

    // The value, or fallback on failure: for a caller to whom the reason does not matter.
    [[nodiscard]] T valueOr(T fallback) const& { return value_ ? *value_ : std::move(fallback); }

    // The value as an optional, the reason dropped: for interfaces that promise no more than that.
    [[nodiscard]] std::optional<T> toOptional() const& { return value_; }
    // The value moved into an optional, the reason dropped.
    [[nodiscard]] std::optional<T> toOptional() && { return std::move(value_); }

private:
    std::optional<T> value_;
    Status status_;
};

// The outcome of a fallible call with nothing to give back: a success, or the failure that says
// why. Built implicitly from a Status, so that a call returning Status passes its outcome on as
// it is; unlike a Status given to Result<T>, a success here stays a success.
template <>
class [[nodiscard]] Result<void> {
public:
    // A success.
    Result() = default;
    // The outcome that status says, a success or a failure.
    Result(Status status) : status_(std::move(status)) {}  // NOLINT(google-explicit-constructor)

    // A success.
    [[nodiscard]] static Result success() { return {}; }

    // True for a success.
    [[nodiscard]] bool ok() const { return status_.ok(); }
    // The same as ok().
    explicit operator bool() const { return ok(); }

    // The success, or the failure with its errno and message.
    [[nodiscard]] const Status& status() const { return status_; }
    // The errno of the failure; 0 on success.
    [[nodiscard]] int error() const { return status_.error; }

private:
    Status status_;
};

}  // namespace platform
