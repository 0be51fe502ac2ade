// The entries that an import with delete-first takes out of one host folder, held aside until the
// import has either succeeded (then they are deleted) or failed (then they go back).
#pragma once

#include <QString>
#include <QStringList>

namespace Transfer {

// Only entries whose names do not begin with "." are taken, as the shell's "*" would match them;
// hidden entries stay where they are throughout. The entries are renamed into a hidden folder
// beside the host folder (beside the folder a link leads to), on the same file system and outside
// the host folder, so that keeping them costs no copy.
class KeptEntries {
public:
    explicit KeptEntries(QString hostFolder);
    KeptEntries(const KeptEntries&) = delete;
    KeptEntries& operator=(const KeptEntries&) = delete;

    // Moves the entries aside. A host folder that is missing, or holds only hidden entries, has
    // nothing to move and succeeds. On failure every entry moved so far is put back, so the host
    // folder is as it was.
    [[nodiscard]] bool keepAside();

    // After a failed copy: removes what the copy brought in (every entry whose name does not begin
    // with ".") and puts the kept entries back. What cannot be put back stays in the keep-aside
    // folder, which the log line names.
    [[nodiscard]] bool putBack();

    // After both copies succeeded: deletes the kept entries.
    [[nodiscard]] bool discard();

    // The folder that holds the kept entries; null while nothing is kept.
    [[nodiscard]] const QString& keptFolder() const { return keptFolder_; }

private:
    [[nodiscard]] bool moveBack();

    QString hostFolder_;
    QString keptFolder_;
    QStringList keptNames_;
    bool aside_ = false;
};

}  // namespace Transfer
