// A stand-in for the image tool that the library's image operations run: a small shell script
// named "sips" in a folder that BRENVO_LIBEXEC_DIR points at, which records the arguments it was
// given and then either runs the real tool with them or prints a fixed answer.
#pragma once

#include "support/TemporaryFolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace testsupport {

class FakeImageTool {
public:
    // The script passes its arguments on to the real tool, found before the folder is set.
    static std::unique_ptr<FakeImageTool> passingThrough(const QString& folder);
    // The script prints output and exits with status.
    static std::unique_ptr<FakeImageTool> answering(const QString& folder, const QByteArray& output, int status);
    // An executable "sips" that cannot be started (no "#!" line, no machine code).
    static std::unique_ptr<FakeImageTool> unstartable(const QString& folder);

    // The arguments of the last run, each decoded as a path text; nullopt when it never ran.
    [[nodiscard]] std::optional<QStringList> arguments() const;

private:
    FakeImageTool(const QString& folder, const QByteArray& script);
    QString folder_;
    ScopedEnvironment environment_;
};

}  // namespace testsupport
