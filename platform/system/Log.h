// The console log: one line a message on standard error, dated, with the process name and id.
#pragma once

#include "brenvo/Export.h"

#include <QString>
#include <QStringList>

namespace platform BRENVO_EXPORT {

// Writes one log line. The message is written as it is, never read as a format.
void log(const QString& message);

// While an instance lives, every logged message is also kept in it, so a test can read
// exactly what was logged. Instances may nest; each sees the lines logged during its life.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages logged since this capture was made, oldest first, without date or process.
    [[nodiscard]] QStringList messages() const;

private:
    friend void log(const QString& message);
    void add(const QString& message);
    QStringList captured_;
};

}  // namespace platform
