// A small tmpfs mounted on a folder of a test, for faults such as a full or read-only disk.
#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// Mounts a tmpfs with the given options ("size=1m") on folder, and unmounts it when the object
// goes. Needs root (CAP_SYS_ADMIN); mounted() tells whether it worked.
class ScratchMount {
public:
    ScratchMount(const QString& folder, const char* options);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] bool makeReadOnly() const;

private:
    QByteArray native_;
    bool mounted_ = false;
};

}  // namespace testsupport
