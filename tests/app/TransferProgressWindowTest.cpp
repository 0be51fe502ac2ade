// The window's progress dialog during a real import long enough to watch: its values grow while
// the main thread's event loop turns, its Cancel undoes the run, a run left alone ends with the
// usual alert once the dialog is gone, and a run the application quits under stops and ends.
#include "TransferScenarios.h"

#include "support/ModalDriver.h"
#include "window/Launch.h"
#include "window/TransferWithProgress.h"

#include "platform/system/Log.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace transfertest {
namespace {

struct Sample {
    int value;
    QString label;
};

class TransferProgressWindowTest : public TransferTest {
protected:
    void SetUp() override
    {
        prepareHome(QStringLiteral("home"));
        lay(pathOf(QStringLiteral("backup")), standardSourceTree());
        // About a second of copying: many files, as masks are.
        const QByteArray content(16 * 1024, 'm');
        for (int folder = 0; folder < 100; ++folder) {
            const QString path = pathOf(QStringLiteral("backup/Mattes/Set%1").arg(folder));
            ASSERT_TRUE(QDir().mkpath(path));
            for (int file = 0; file < 200; ++file) {
                QFile mask(path + QStringLiteral("/m%1.qlm").arg(file));
                ASSERT_TRUE(mask.open(QIODevice::WriteOnly));
                ASSERT_EQ(mask.write(content), content.size());
            }
        }
        hostBefore = snapshot(hostApp());
    }

    static QProgressDialog* progressDialog()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String(kTransferProgressDialogName) && widget->isVisible())
                return qobject_cast<QProgressDialog*>(widget);
        }
        return nullptr;
    }

    // Presses Import, answers the question, confirms backup in the chooser; returns when the run has
    // ended and its alerts are answered. onTick runs on the main thread every 20 ms meanwhile.
    QList<testsupport::SeenMessageBox> importThroughTheWindow(const QString& answer,
                                                              const std::function<void()>& onTick)
    {
        LoadedMainWindow loaded = loadMainWindow();
        loaded.window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(loaded.window.get()));
        testsupport::MessageBoxAnswerer answerer({answer, QStringLiteral("はい")});
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, onTick);
        ticker.start(20);
        QTest::mouseClick(loaded.window->inportButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([] { return testsupport::openFolderChooser() != nullptr; }, 5000));
        EXPECT_TRUE(testsupport::confirmFolderChooser(pathOf(QStringLiteral("backup"))));
        ticker.stop();
        EXPECT_EQ(answerer.unexpected(), 0);
        return answerer.seen();
    }

    [[nodiscard]] QStringList workFoldersLeft() const
    {
        QStringList left = QDir(hostApp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeIf([](const QString& name) { return !name.contains(QStringLiteral("-import-")); });
        return left;
    }
};

TEST_F(TransferProgressWindowTest, ShowsGrowingProgressWhileTheWindowStaysResponsive)
{
    QList<Sample> samples;
    int ticksWhileShown = 0;
    const QList<testsupport::SeenMessageBox> seen = importThroughTheWindow(kKeepAnswer, [&] {
        if (QProgressDialog* dialog = progressDialog()) {
            ++ticksWhileShown;
            samples.append({dialog->value(), dialog->labelText()});
        }
    });

    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].text, kQuestion);
    EXPECT_EQ(seen[1].text, QStringLiteral("取り込みに成功しました"));
    EXPECT_EQ(seen[1].informativeText, QString());
    // The outcome comes up over the main window alone: the progress dialog is gone, not hidden.
    EXPECT_FALSE(seen[1].otherWindows.contains(QLatin1String(kTransferProgressDialogName)))
        << seen[1].otherWindows.join(u',').toStdString();
    EXPECT_TRUE(seen[1].otherWindows.contains(QStringLiteral("MainWindow")));
    EXPECT_NE(seen[1].parent, nullptr);
    EXPECT_EQ(seen[1].parent, seen[0].parent);
    Tree expected = hostAfterImportKeeping();
    const Tree sourceMattes = snapshot(pathOf(QStringLiteral("backup/Mattes")));
    for (auto entry = sourceMattes.cbegin(); entry != sourceMattes.cend(); ++entry) {
        if (entry.key().startsWith(QStringLiteral("Set")))
            expected.insert(QStringLiteral("Mattes/") + entry.key(), entry.value());
    }
    EXPECT_EQ(snapshot(hostApp()), expected);

    // The main thread's timer kept firing while the copy ran, and read rising figures.
    ASSERT_GE(ticksWhileShown, 3);
    const Sample& first = samples.first();
    const Sample& last = samples.last();
    EXPECT_TRUE(first.label.startsWith(QStringLiteral("コピー中\n"))) << first.label.toStdString();
    EXPECT_TRUE(first.label.contains(QStringLiteral(" / 20004 ファイル\n"))) << first.label.toStdString();
    EXPECT_TRUE(first.label.contains(QStringLiteral("残り"))) << first.label.toStdString();
    for (qsizetype index = 1; index < samples.size(); ++index)
        EXPECT_GE(samples[index].value, samples[index - 1].value);
    EXPECT_LT(first.value, 100);
    EXPECT_TRUE(last.value > first.value || last.label != first.label) << last.label.toStdString();
}

TEST_F(TransferProgressWindowTest, CancelBringsTheOriginalsBack)
{
    bool pressed = false;
    const QList<testsupport::SeenMessageBox> seen = importThroughTheWindow(kDeleteAnswer, [&] {
        QProgressDialog* dialog = progressDialog();
        if (!dialog)
            return;
        auto* cancel = dialog->findChild<QPushButton*>();
        if (!pressed && cancel && cancel->isEnabled()) {
            EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル"));
            QTest::mouseClick(cancel, Qt::LeftButton);
            pressed = true;
        }
    });

    ASSERT_TRUE(pressed);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].text, kQuestion);
    EXPECT_EQ(seen[1].text, QStringLiteral("取り込みをキャンセルしました"));
    EXPECT_FALSE(seen[1].otherWindows.contains(QLatin1String(kTransferProgressDialogName)));
    EXPECT_EQ(seen[1].informativeText, QStringLiteral("マスク・プリセットは元のままです"));
    EXPECT_EQ(snapshot(hostApp()), hostBefore);
    EXPECT_EQ(workFoldersLeft(), QStringList());
}

// Ends the test program when it is not released in time: a run whose worker and main thread
// wait on each other never returns, and the test would hang instead of failing.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit, const char* what)
        : thread_([this, limit, what] {
              std::unique_lock lock(mutex_);
              if (!released_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "%s\n", what);
                  std::_Exit(EXIT_FAILURE);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        released_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool done_ = false;
    std::thread thread_;
};

// The application quits while the question is up (its session ends, say): every event loop ends,
// the run's own among them. The run stops as a cancel would, the window waits for it, and what it
// would have told goes to the log, as nothing is left to show it.
TEST_F(TransferProgressWindowTest, QuittingDuringARunCancelsItAndWaitsForIt)
{
    LoadedMainWindow loaded = loadMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(loaded.window.get()));
    platform::LogCapture log;
    bool quit = false;
    QTimer quitAtTheQuestion;
    QObject::connect(&quitAtTheQuestion, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (quit || !box || box->text() != kQuestion)
            return;
        quit = true;
        QCoreApplication::exit(0);
    });
    quitAtTheQuestion.start(10);
    QTest::mouseClick(loaded.window->inportButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return testsupport::openFolderChooser() != nullptr; }, 5000));
    {
        const Watchdog watchdog(std::chrono::seconds(60),
                                "The run did not end after the application quit: its worker and the main thread "
                                "wait on each other.");
        EXPECT_TRUE(testsupport::confirmFolderChooser(pathOf(QStringLiteral("backup"))));
    }
    quitAtTheQuestion.stop();
    // The next event loops of this program run again (QCoreApplication::exec clears the quit).
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    ASSERT_TRUE(quit);
    EXPECT_EQ(snapshot(hostApp()), hostBefore);
    EXPECT_EQ(workFoldersLeft(), QStringList());
    EXPECT_TRUE(log.messages().contains(QStringLiteral("取り込みをキャンセルしました マスク・プリセットは元のままです")))
        << log.messages().join(u'\n').toStdString();
}

}  // namespace
}  // namespace transfertest
