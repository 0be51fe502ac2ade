// A small file system of a test's own mounted on one of its folders: a tmpfs for faults such as a
// full or read-only disk, or another type where the test needs one (ramfs, say).
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

namespace testsupport {

// Mounts a file system of the type (a tmpfs unless told) with the given options ("size=1m", or
// none), without set-user-ID programs or device files, on folder (made first when it is missing),
// and unmounts it when the object goes. Needs root (CAP_SYS_ADMIN); mounted() tells whether it
// worked and reason() why not, for GTEST_SKIP().
class ScratchMount {
public:
    ScratchMount(const QString& folder, const char* options, const char* type = "tmpfs");
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] const std::string& reason() const { return reason_; }
    [[nodiscard]] bool makeReadOnly() const;

private:
    QByteArray native_;
    bool mounted_ = false;
    std::string reason_;
};

}  // namespace testsupport
