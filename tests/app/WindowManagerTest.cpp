// The real program's window under a real X server and window manager, used by keyboard as a user
// would, many runs in a row: every alert comes up transient for the main window, on top and with
// the keyboard, with no progress dialog left under or over it, and no dialog stays open after a
// run. A few runs copy slowly, so that the progress dialog comes up before their alerts.
#include "TransferScenarios.h"

#include "support/ProgramRun.h"
#include "support/XSession.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace transfertest {
namespace {

using namespace std::chrono_literals;
using testsupport::XSession;
using Windows = QList<XSession::Window>;

const QByteArray kProgram = QByteArrayLiteral(QL_MASK_PRESET_EXECUTABLE);
const QString kExportMessage = QStringLiteral("エクスポートするフォルダを選択してください");
const QString kImportMessage = QStringLiteral("インポートするマスク・プリセットが入ったフォルダを選択してください");
const QStringList kProgressTitles{QStringLiteral("エクスポート"), QStringLiteral("インポート")};

// Stands in for cp: first sleeps as many seconds as the file $QL_TEST_CP_DELAY holds (not at all
// when it is empty), so that the test can make one run slow without restarting the program.
const QByteArray kSlowCp = QByteArrayLiteral(
    "#!/bin/sh\n"
    "delay=$(cat \"$QL_TEST_CP_DELAY\" 2>/dev/null)\n"
    "[ -n \"$delay\" ] && sleep \"$delay\"\n"
    "exec /bin/cp \"$@\"\n");
// Two copies of this each make the dialog come up and stay well past Qt's progress-dialog
// minimum duration of four seconds.
const QByteArray kSlowDelay = "2.5";

enum class Kind { Export, ImportDeleting, ImportKeeping };

struct Round {
    Kind kind;
    bool slow;
};

bool isDialogOfTheRun(const XSession::Window& window)
{
    return window.name == kExportMessage || window.name == kImportMessage || kProgressTitles.contains(window.name);
}

class WindowManagerTest : public TransferTest {
protected:
    void SetUp() override
    {
        if (const QStringList missing = XSession::missingPrograms(); !missing.isEmpty())
            GTEST_SKIP() << "needs an X server and a window manager; not installed: "
                         << missing.join(QStringLiteral(", ")).toStdString();
        prepareHome(QStringLiteral("home"));
        lay(pathOf(QStringLiteral("backup")), standardSourceTree());
        makeFolder(QStringLiteral("dest"));
        writeProgram(QStringLiteral("standin/cp"), kSlowCp);
        writeFile(QStringLiteral("cp-delay"));
        ASSERT_EQ(::mkdir(QFile::encodeName(pathOf(QStringLiteral("runtime"))).constData(), 0700), 0);
        session_ = std::make_unique<XSession>(makeFolder(QStringLiteral("x")));
        if (!session_->started())
            GTEST_SKIP() << "no X session: " << session_->failure().toStdString();
    }

    void TearDown() override
    {
        program_.reset();
        session_.reset();
    }

    void startProgram()
    {
        program_ = std::make_unique<testsupport::ProgramRun>(
            kProgram, QList<QByteArray>{},
            QMap<QByteArray, QByteArray>{
                {"HOME", QFile::encodeName(home())},
                {"DISPLAY", session_->display()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"XDG_RUNTIME_DIR", QFile::encodeName(pathOf(QStringLiteral("runtime")))},
                {"PATH", QFile::encodeName(pathOf(QStringLiteral("standin"))) + ':' + qgetenv("PATH")},
                {"QL_TEST_CP_DELAY", QFile::encodeName(pathOf(QStringLiteral("cp-delay")))}},
            pathOf(QStringLiteral("x")));
    }

    // Polls the managed windows until done holds for them or limit passes; false then, and
    // `windows` holds the last look.
    bool waitFor(std::chrono::milliseconds limit, const std::function<bool(const Windows&)>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            windows = session_->clientWindows();
            for (const XSession::Window& window : windows)
                progressSeen = progressSeen || kProgressTitles.contains(window.name);
            if (done(windows))
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            QThread::msleep(20);
        }
    }

    [[nodiscard]] std::optional<XSession::Window> alertIn(const Windows& list) const
    {
        for (const XSession::Window& window : list)
            if (window.id != mainWindow && !isDialogOfTheRun(window))
                return window;
        return std::nullopt;
    }

    // The next alert: it must come up transient for the main window, on top of every window, with
    // the keyboard and with no progress dialog in the way; then key answers it, and it must go.
    void answerAlert(const QString& key)
    {
        ASSERT_TRUE(waitFor(60s, [this](const Windows& list) { return alertIn(list).has_value(); }))
            << "no alert came up: " << describe(windows).toStdString();
        const XSession::Window alert = alertIn(windows).value_or(XSession::Window{});
        EXPECT_EQ(alert.transientFor, mainWindow) << describe(windows).toStdString();
        const auto onTop = [this, &alert](const Windows& list) {
            return !list.isEmpty() && list.last().id == alert.id && session_->activeWindow() == alert.id &&
                   std::none_of(list.begin(), list.end(),
                                [](const XSession::Window& window) { return kProgressTitles.contains(window.name); });
        };
        bool settled = waitFor(5s, onTop);
        // After a progress dialog, give it time to come back, as a user reading the alert would.
        if (settled && progressSeen) {
            QThread::msleep(500);
            settled = waitFor(0ms, onTop);
        }
        ASSERT_TRUE(settled) << "the alert " << alert.id.toStdString() << " is not on top with the keyboard (active "
                             << session_->activeWindow().toStdString() << "): " << describe(windows).toStdString();
        session_->key(key);
        ASSERT_TRUE(waitFor(10s, [&alert](const Windows& list) {
            return std::none_of(list.begin(), list.end(),
                                [&alert](const XSession::Window& window) { return window.id == alert.id; });
        })) << "the alert did not close on "
            << key.toStdString() << ": " << describe(windows).toStdString();
    }

    // Only the main window is left, and it has the keyboard.
    void expectIdle()
    {
        EXPECT_TRUE(waitFor(10s, [this](const Windows& list) {
            return list.size() == 1 && list.first().id == mainWindow && session_->activeWindow() == mainWindow;
        })) << "a dialog was left open: "
            << describe(windows).toStdString();
    }

    // Presses the button by keyboard (Tab moves between the two, space presses), then picks folder
    // in the chooser it opens by typing its path.
    void pressAndChoose(bool exportButton, const QString& folder)
    {
        if (focusOnExport != exportButton) {
            session_->key(QStringLiteral("Tab"));
            focusOnExport = exportButton;
        }
        session_->key(QStringLiteral("space"));
        const QString message = exportButton ? kExportMessage : kImportMessage;
        QString chooser;
        ASSERT_TRUE(waitFor(10s, [&](const Windows& list) {
            for (const XSession::Window& window : list)
                if (window.name == message)
                    chooser = window.id;
            return !chooser.isEmpty() && session_->activeWindow() == chooser;
        })) << "no chooser with the keyboard: "
            << describe(windows).toStdString();
        session_->type(folder);
        session_->key(QStringLiteral("Return"));
    }

    void resetHost()
    {
        ASSERT_TRUE(QDir(hostMattes()).removeRecursively());
        ASSERT_TRUE(QDir(hostPresets()).removeRecursively());
        lay(hostApp(), standardHostTree());
    }

    std::unique_ptr<XSession> session_;
    std::unique_ptr<testsupport::ProgramRun> program_;
    QString mainWindow;
    Windows windows;
    bool progressSeen = false;
    bool focusOnExport = true;
};

TEST_F(WindowManagerTest, RunsInARowLeaveNoDialogOpenAndEveryAlertOnTop)
{
    // An earlier version kept a host entry aside: the start-up puts it back and says so.
    const QString kept = hostApp() + QStringLiteral("/.Presets-kept-Zz9Yy8");
    ASSERT_TRUE(QDir().mkpath(kept));
    ASSERT_TRUE(QDir().rename(hostPresets() + QStringLiteral("/warm"), kept + QStringLiteral("/warm")));
    startProgram();
    ASSERT_TRUE(waitFor(20s, [this](const Windows& list) {
        for (const XSession::Window& window : list)
            if (window.name.startsWith(QStringLiteral("QLMaskPreset v")))
                mainWindow = window.id;
        return !mainWindow.isEmpty();
    })) << "the main window did not come up: "
        << describe(windows).toStdString() << program_->err().toStdString();
    answerAlert(QStringLiteral("Return"));
    if (HasFatalFailure())
        return;
    expectIdle();
    ASSERT_EQ(snapshot(hostApp()), standardHostTree());

    std::vector<Round> rounds;
    const Kind cycle[] = {Kind::Export, Kind::ImportDeleting, Kind::Export, Kind::ImportKeeping};
    for (int index = 0; index < 32; ++index)
        rounds.push_back({cycle[index % 4], index == 4 || index == 13});

    int exports = 0;
    for (size_t index = 0; index < rounds.size(); ++index) {
        const Round& round = rounds[index];
        SCOPED_TRACE(testing::Message() << "round " << index + 1);
        progressSeen = false;
        writeFile(QStringLiteral("cp-delay"), round.slow ? kSlowDelay : QByteArray());

        if (round.kind == Kind::Export) {
            ++exports;
            pressAndChoose(true, pathOf(QStringLiteral("dest")));
            answerAlert(QStringLiteral("Return"));
        } else {
            resetHost();
            pressAndChoose(false, pathOf(QStringLiteral("backup")));
            // The question: Return takes its default button, 削除して取込み; Escape the other one.
            answerAlert(round.kind == Kind::ImportDeleting ? QStringLiteral("Return") : QStringLiteral("Escape"));
            if (HasFatalFailure())
                return;
            answerAlert(QStringLiteral("Return"));
        }
        if (HasFatalFailure())
            return;
        expectIdle();
        if (round.slow) {
            EXPECT_TRUE(progressSeen) << "the slow run showed no progress dialog";
        }

        if (round.kind == Kind::Export) {
            const QString name = exports == 1 ? QStringLiteral("QLMaskPresetData")
                                              : QStringLiteral("QLMaskPresetData-%1").arg(exports);
            EXPECT_EQ(snapshot(pathOf(QStringLiteral("dest/")) + name), snapshot(hostApp()));
        } else {
            EXPECT_EQ(snapshot(hostApp()), round.kind == Kind::ImportDeleting ? hostAfterImportDeleting()
                                                                              : hostAfterImportKeeping());
        }
        if (HasFailure())
            return;
    }
    EXPECT_EQ(QDir(pathOf(QStringLiteral("dest"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
              exports);

    // Closing the main window by keyboard (the window manager's Alt+F4) ends the program.
    session_->key(QStringLiteral("alt+F4"));
    EXPECT_EQ(program_->endWithin(20s), std::optional<int>(0)) << program_->err().toStdString();
}

}  // namespace
}  // namespace transfertest
