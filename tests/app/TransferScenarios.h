// Export and import scenarios that the window test and the command-line test both run: the
// layout before, what the user picks and answers, what must be told, and the layout after.
#pragma once

#include "support/TemporaryFolder.h"
#include "support/Unwritable.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace transfertest {

// Every item below a folder: a file as its relative path with its content, a folder as its
// relative path followed by "/" with an empty content. Hidden entries are included.
using Tree = QMap<QString, QByteArray>;

// A name that holds every character the shell treats specially.
extern const QString kShellCharacters;

struct Scenario;

class TransferTest : public testsupport::TemporaryFolderTest {
public:
    // The scenarios lay out their files with these.
    using TemporaryFolderTest::makeFolder;
    using TemporaryFolderTest::makeLink;
    using TemporaryFolderTest::pathOf;
    using TemporaryFolderTest::root;
    using TemporaryFolderTest::writeFile;

    // Sets HOME to root()/homeName and lays out the host folders there with standardHostTree().
    void prepareHome(const QString& homeName);

    // prepareHome, then the scenario's arrange, then hostBefore. False when the scenario cannot
    // be arranged on this machine; skipReason says why.
    [[nodiscard]] bool arrangeScenario(const Scenario& scenario);

    [[nodiscard]] QString home() const { return home_; }
    // The folder that holds the two host folders.
    [[nodiscard]] QString hostApp() const;
    [[nodiscard]] QString hostMattes() const;
    [[nodiscard]] QString hostPresets() const;

    // Writes every file of the tree below base and makes every folder.
    void lay(const QString& base, const Tree& tree);

    // Makes a path unwritable until the test ends; false (and skipReason set) when it cannot be.
    bool makeUnwritable(const QString& path);

    // What the host app folder holds once the run after a killed import has cleaned up: hostBefore
    // when that run undid the import, else the whole import laid over hostBefore, or (deleting
    // first) hostAfterImportDeleting().
    [[nodiscard]] Tree hostAfterKilledImport(bool importWhole, bool deleteFirst) const;

    // The host app folder's tree when the test began, for checks that nothing changed.
    Tree hostBefore;
    QString skipReason;

private:
    QString home_;
    std::optional<testsupport::ScopedEnvironment> homeVariable_;
    std::vector<std::unique_ptr<testsupport::ScopedUnwritable>> unwritable_;
};

[[nodiscard]] Tree snapshot(const QString& folder);

// The host app folder as every scenario starts it, and a source folder as an export leaves one.
[[nodiscard]] Tree standardHostTree();
[[nodiscard]] Tree standardSourceTree();
// What an import of standardSourceTree() into standardHostTree() leaves, without and with delete.
[[nodiscard]] Tree hostAfterImportKeeping();
[[nodiscard]] Tree hostAfterImportDeleting();

enum class Action { Export, Import };

struct Told {
    QString msg = {};
    QString msg2 = {};
    bool failure = false;
};

struct Scenario {
    const char* name;
    Action action;
    QString homeName = QStringLiteral("home");
    // Runs after the host folders are laid out and before start-up; hostBefore is taken after it.
    std::function<void(TransferTest&)> arrange = {};
    // Runs after the start-up check; null for none. The command line has no "after start-up",
    // so there such a scenario meets the start-up check instead.
    std::function<void(TransferTest&)> afterStartup = {};
    // The folder the user picks, relative to root().
    QString chosen = {};
    // In the window: pick by highlighting the last component of `chosen` in its parent folder,
    // rather than by showing `chosen` itself.
    bool highlight = false;
    bool asksQuestion = false;
    bool deleteFirst = false;
    std::vector<Told> told = {};
    std::function<void(TransferTest&)> verify = {};
};

[[nodiscard]] const std::vector<Scenario>& scenarios();

// The path of strace when it is installed and may trace a child here (a container may forbid
// ptrace); else null, with the reason in whyNot.
[[nodiscard]] QString usableStrace(std::string& whyNot);

// The environment entry strace hands a traced program (its -E): in a sanitized build
// LeakSanitizer cannot stop the threads of a traced program at its exit, so its leak check is off
// there (the other checks still run). Elsewhere the variable is read by nothing.
[[nodiscard]] QByteArray sanitizerOptionsForATracedProgram();

// Lets GoogleTest print a scenario by name.
inline std::ostream& operator<<(std::ostream& stream, const Scenario& scenario)
{
    return stream << scenario.name;
}

// Texts of the start-up check.
extern const Told kHostFoldersMissing;
// The question the import asks.
extern const QString kQuestion;
extern const QString kDeleteAnswer;
extern const QString kKeepAnswer;

}  // namespace transfertest

// Lets GoogleTest print trees and texts readably when they differ.
void PrintTo(const QString& text, std::ostream* stream);
void PrintTo(const QByteArray& bytes, std::ostream* stream);
void PrintTo(const transfertest::Tree& tree, std::ostream* stream);
