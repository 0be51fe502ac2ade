// Takes away the right to change a folder or item for as long as an object lives, also for root.
#pragma once

#include <QString>

namespace testsupport {

// For an ordinary user the item's permission bits become r-x (a folder then takes no new
// entries and loses none, and a folder cannot be moved to another parent). Root ignores those
// bits, so for root the item is made immutable with chattr +i, which the file system must
// support. The change is undone when the object goes away.
class ScopedUnwritable {
public:
    explicit ScopedUnwritable(QString path);
    ~ScopedUnwritable();
    ScopedUnwritable(const ScopedUnwritable&) = delete;
    ScopedUnwritable& operator=(const ScopedUnwritable&) = delete;

    // False when the item could not be made unwritable; reason() then says why.
    [[nodiscard]] bool ok() const { return reason_.isEmpty(); }
    [[nodiscard]] const QString& reason() const { return reason_; }

private:
    QString path_;
    QString reason_;
    bool immutable_ = false;
    bool permissionsChanged_ = false;
    int previousPermissions_ = 0;
};

}  // namespace testsupport
