// Where an import's two copies come from: a folder that holds Mattes and Presets, or an archive.
// The import's question, staging, switch, journal and recovery are the same for every source.
#pragma once

#include "Conversation.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace Transfer {

// What a source says when it could not fill the staging: msg and msg2 as the user is told them.
struct StagingFailure {
    QString msg;
    QString msg2;
};

class ImportSource {
public:
    virtual ~ImportSource() = default;

    // Puts the source's Mattes folder into mattesWork and its Presets folder into presetsWork, each
    // under its own name ("mattesWork/Mattes"), with everything below them and nothing else left
    // in either work folder. Runs under the run's cancellation. A failure (or a cancel) says what
    // to tell; whatever it wrote is removed with the work folders.
    [[nodiscard]] virtual std::optional<StagingFailure> stage(const QString& mattesWork, const QString& presetsWork,
                                                              Conversation& conversation) = 0;

    // How many differences lie between the staged copies and the source (logged one a line); a
    // comparison that cannot be made counts as one.
    [[nodiscard]] virtual size_t differencesFromStaged(const QString& stagedMattes, const QString& stagedPresets,
                                                       Conversation& conversation) = 0;
};

}  // namespace Transfer
