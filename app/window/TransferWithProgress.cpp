// The window's transfer run: a worker thread, a conversation that hands its alerts to the main
// thread, and the progress dialog that reads the transfer's progress a few times a second.
#include "TransferWithProgress.h"

#include "texts/Texts.h"
#include "transfer/ProgressText.h"
#include "transfer/TransferProgress.h"

#include "platform/system/Cancellation.h"
#include "platform/system/Log.h"
#include "tool/Tool+Alert.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Shown only when the copies last longer than this, so that a small transfer does not flash it.
constexpr auto kShowAfter = 300ms;
constexpr auto kRefreshEvery = 100ms;

// Escape and the close box ask to cancel, as the button does; the dialog stays until the run ends.
class TransferProgressDialog final : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;

    void reject() override { Q_EMIT canceled(); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        Q_EMIT canceled();
    }
};

// Calls that the worker hands to the main thread, run there one by one in the order they came.
// The calls and everything they captured pass under this object's own mutex; Qt's event queue
// carries only a bare event that says one is waiting. Qt orders what it queues as well, but behind
// locks of its own that a race checker built into this program cannot see (Qt is not built with
// it), so a call queued through Qt itself would look like a race between the two threads.
class MainThreadCalls final : public QObject {
public:
    // On any thread. Calls still waiting when this object is destroyed are dropped.
    void post(std::function<void()> call)
    {
        {
            const std::lock_guard lock(mutex_);
            waiting_.push_back(std::move(call));
        }
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

protected:
    // One event a call. The event itself is not read: nothing else posts to this object, and the
    // event was made on the posting thread.
    void customEvent(QEvent* /*event*/) override
    {
        std::function<void()> call;
        {
            const std::lock_guard lock(mutex_);
            if (waiting_.empty())
                return;
            call = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // Outside the lock: a call may run a modal loop, which delivers the next one.
        call();
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> waiting_;
};

// Questions and alerts that the worker hands to the main thread, one at a time, each waiting for
// its answer. The main thread never waits for the worker while one can be pending: it joins the
// worker only once the worker is done with them, or after abandon(), which answers the pending one
// and every later one at once. So neither thread can end up waiting for the other, whatever modal
// loop the main thread is in when a request arrives.
class MainThreadRequests {
public:
    // On the worker: runs work through calls on the main thread and returns its answer; nothing, at
    // once, when the requests were abandoned before or while it waited.
    std::optional<bool> run(MainThreadCalls& calls, std::function<bool()> work)
    {
        {
            const std::lock_guard lock(mutex_);
            if (abandoned_)
                return std::nullopt;
            answer_.reset();
        }
        calls.post([this, work = std::move(work)] {
            const bool answer = work();
            {
                const std::lock_guard lock(mutex_);
                answer_ = answer;
            }
            answered_.notify_all();
        });
        std::unique_lock lock(mutex_);
        answered_.wait(lock, [this] { return answer_.has_value() || abandoned_; });
        return answer_;
    }

    // On the main thread, outside any request's work.
    void abandon()
    {
        {
            const std::lock_guard lock(mutex_);
            abandoned_ = true;
        }
        answered_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable answered_;
    std::optional<bool> answer_;
    bool abandoned_ = false;
};

// Lives on the main thread for one run; the worker reaches it only through queued calls.
class ProgressPresenter final : public QObject {
public:
    ProgressPresenter(QWidget* parent, QString title, const Transfer::TransferProgress& progress,
                      platform::Cancellation& cancellation)
        : parent_(parent), title_(std::move(title)), progress_(progress), cancellation_(cancellation)
    {
        refresh_.setInterval(kRefreshEvery);
        connect(&refresh_, &QTimer::timeout, this, &ProgressPresenter::update);
        showLater_.setSingleShot(true);
        showLater_.setInterval(kShowAfter);
        connect(&showLater_, &QTimer::timeout, this, &ProgressPresenter::show);
    }

    void copyStarted()
    {
        copyStarted_ = true;
        if (closedForGood_)
            return;
        showLater_.start();
        refresh_.start();
    }

    void switchBegan()
    {
        cancellable_ = false;
        if (cancelButton_)
            cancelButton_->setEnabled(false);
    }

    // Alerts go over nothing: once the copies have begun, the dialog is closed for good, hidden and
    // destroyed, before an alert comes up (what follows one is short, or the end). Nothing of it is
    // left to come back over the alert and take the input away from it.
    void alertComing()
    {
        if (!copyStarted_)
            return;
        closedForGood_ = true;
        showLater_.stop();
        refresh_.stop();
        cancelButton_ = nullptr;
        bar_ = nullptr;
        if (dialog_) {
            dialog_->hide();
            dialog_.reset();
        }
    }

private:
    void show()
    {
        if (closedForGood_)
            return;
        dialog_ = std::make_unique<TransferProgressDialog>(parent_);
        dialog_->setObjectName(QString::fromLatin1(kTransferProgressDialogName));
        dialog_->setWindowTitle(title_);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        // The bar is set directly, never through QProgressDialog::setValue, which shows a hidden
        // dialog again after its minimum duration and runs the event loop from inside itself.
        bar_ = new QProgressBar(dialog_.get());
        bar_->setRange(0, 100);
        dialog_->setBar(bar_);
        cancelButton_ = new QPushButton(Texts::kCancelButton, dialog_.get());
        cancelButton_->setEnabled(cancellable_);
        dialog_->setCancelButton(cancelButton_);
        // The dialog's own cancel would hide it at once; this one keeps it up while the run undoes.
        disconnect(dialog_.get(), &QProgressDialog::canceled, dialog_.get(), &QProgressDialog::cancel);
        connect(dialog_.get(), &QProgressDialog::canceled, this, &ProgressPresenter::cancelRequested);
        update();
        dialog_->show();
    }

    void update()
    {
        if (!dialog_ || cancellation_.isCancelled())
            return;
        const Transfer::ProgressSnapshot snapshot = progress_.snapshot();
        dialog_->setLabelText(Transfer::progressLabel(snapshot));
        bar_->setValue(Transfer::percentDone(snapshot));
    }

    void cancelRequested()
    {
        if (!cancellable_ || cancellation_.isCancelled())
            return;
        cancellation_.cancel();
        cancelButton_->setEnabled(false);
        dialog_->setLabelText(Texts::kCancellingMsg);
    }

    QWidget* parent_;
    QString title_;
    const Transfer::TransferProgress& progress_;
    platform::Cancellation& cancellation_;
    QTimer refresh_;
    QTimer showLater_;
    std::unique_ptr<TransferProgressDialog> dialog_;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool cancellable_ = true;
    bool copyStarted_ = false;
    bool closedForGood_ = false;
};

// Used on the worker thread. Each question and alert runs on the main thread, and the worker waits
// for its answer there; the presenter hears of the copies' start and of the switch the same way.
// Once the run is abandoned (the application quits under it), a question is answered with btNg and
// an alert goes to the log instead.
class WorkerConversation final : public Transfer::Conversation {
public:
    WorkerConversation(ProgressPresenter& presenter, MainThreadCalls& calls, MainThreadRequests& requests,
                       Transfer::TransferProgress& progress, platform::Cancellation& cancellation)
        : presenter_(presenter), calls_(calls), requests_(requests), progress_(progress), cancellation_(cancellation)
    {
    }

    bool ask(const QString& msg, const QString& msg2, const QString& btOk, const QString& btNg) override
    {
        return showOnMainThread([msg, msg2, btOk, btNg] { return Tool::alertOkNgWithMsg(msg, msg2, btOk, btNg); })
            .value_or(false);
    }

    void tell(Transfer::Outcome, const QString& msg, const QString& msg2) override { alert(msg, msg2); }

    void inform(const QString& msg, const QString& msg2) override { alert(msg, msg2); }

    void copyStarting(const QStringList& sources, const QStringList& landingFolders) override
    {
        progress_.copyStarting(sources, landingFolders);
        calls_.post([&presenter = presenter_] { presenter.copyStarted(); });
    }

    void copyTotalsKnown(qint64 filesTotal, quint64 bytesTotal) override
    {
        progress_.copyTotalsKnown(filesTotal, bytesTotal);
    }

    void copyProgressed(qint64 filesDone, quint64 bytesDone) override { progress_.copyProgressed(filesDone, bytesDone); }

    void phaseChanged(Transfer::Phase phase) override
    {
        progress_.phaseChanged(phase);
        if (phase == Transfer::Phase::Switching)
            calls_.post([&presenter = presenter_] { presenter.switchBegan(); });
    }

    platform::Cancellation* cancellation() override { return &cancellation_; }

private:
    void alert(const QString& msg, const QString& msg2)
    {
        const std::optional<bool> shown = showOnMainThread([msg, msg2] {
            Tool::alertWithMsg(msg, msg2);
            return true;
        });
        if (!shown)
            platform::log(msg2.isEmpty() ? msg : msg + u' ' + msg2);
    }

    // Runs a modal alert on the main thread, once the progress dialog is out of its way, and waits
    // for its answer; nothing once the run is abandoned.
    std::optional<bool> showOnMainThread(std::function<bool()> alert)
    {
        return requests_.run(calls_, [&presenter = presenter_, alert = std::move(alert)] {
            presenter.alertComing();
            return alert();
        });
    }

    ProgressPresenter& presenter_;
    MainThreadCalls& calls_;
    MainThreadRequests& requests_;
    Transfer::TransferProgress& progress_;
    platform::Cancellation& cancellation_;
};

}  // namespace

void runTransferWithProgress(QWidget* parent, const QString& title,
                             const std::function<void(Transfer::Conversation&)>& transfer)
{
    Transfer::TransferProgress progress;
    platform::Cancellation cancellation;
    MainThreadRequests requests;
    ProgressPresenter presenter(parent, title, progress, cancellation);
    QEventLoop loop;
    // Destroyed before what its calls reach, so that none left waiting can outlive them.
    MainThreadCalls calls;
    WorkerConversation conversation(presenter, calls, requests, progress, cancellation);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        transfer(conversation);
        done = true;
        calls.post([&loop] { loop.quit(); });
    });
    loop.exec();
    // The loop also ends when the application quits; the run then stops as a cancel would, and
    // nothing on this thread is left to answer it.
    if (!done) {
        cancellation.cancel();
        requests.abandon();
    }
    worker.join();
}
