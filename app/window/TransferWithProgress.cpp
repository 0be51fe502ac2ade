// The window's transfer run: a worker thread, a conversation that hands its alerts to the main
// thread, and the progress dialog that reads the transfer's progress a few times a second.
#include "TransferWithProgress.h"

#include "transfer/ProgressText.h"
#include "transfer/TransferProgress.h"

#include "platform/Cancellation.h"
#include "tool/Tool+Alert.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <memory>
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
        if (!hiddenForGood_ && !dialog_)
            showLater_.start();
        refresh_.start();
    }

    void switchBegan()
    {
        cancellable_ = false;
        if (cancelButton_)
            cancelButton_->setEnabled(false);
    }

    // Alerts go over nothing: once the copies have begun, the dialog hides for good before an
    // alert comes up (what follows one is short, or the end).
    void alertComing()
    {
        if (!copyStarted_)
            return;
        hiddenForGood_ = true;
        showLater_.stop();
        if (dialog_)
            dialog_->hide();
    }

private:
    void show()
    {
        if (hiddenForGood_)
            return;
        dialog_ = std::make_unique<TransferProgressDialog>(parent_);
        dialog_->setObjectName(QString::fromLatin1(kTransferProgressDialogName));
        dialog_->setWindowTitle(title_);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setRange(0, 100);
        cancelButton_ = new QPushButton(QStringLiteral("キャンセル"), dialog_.get());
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
        dialog_->setValue(Transfer::percentDone(snapshot));
    }

    void cancelRequested()
    {
        if (!cancellable_ || cancellation_.isCancelled())
            return;
        cancellation_.cancel();
        cancelButton_->setEnabled(false);
        dialog_->setLabelText(QStringLiteral("キャンセルしています…"));
    }

    QWidget* parent_;
    QString title_;
    const Transfer::TransferProgress& progress_;
    platform::Cancellation& cancellation_;
    QTimer refresh_;
    QTimer showLater_;
    std::unique_ptr<TransferProgressDialog> dialog_;
    QPushButton* cancelButton_ = nullptr;
    bool cancellable_ = true;
    bool copyStarted_ = false;
    bool hiddenForGood_ = false;
};

// Used on the worker thread. Each question and alert runs on the main thread, and the worker waits
// for its answer there.
class WorkerConversation final : public Transfer::Conversation {
public:
    WorkerConversation(ProgressPresenter& presenter, Transfer::TransferProgress& progress,
                       platform::Cancellation& cancellation)
        : presenter_(presenter), progress_(progress), cancellation_(cancellation)
    {
    }

    bool ask(const QString& msg, const QString& msg2, const QString& btOk, const QString& btNg) override
    {
        bool answer = false;
        onMainThread([&] {
            presenter_.alertComing();
            answer = Tool::alertOkNgWithMsg(msg, msg2, btOk, btNg);
        });
        return answer;
    }

    void tell(Transfer::Outcome, const QString& msg, const QString& msg2) override { alert(msg, msg2); }

    void inform(const QString& msg, const QString& msg2) override { alert(msg, msg2); }

    void copyStarting(const QStringList& sources, const QStringList& landingFolders) override
    {
        progress_.copyStarting(sources, landingFolders);
        QMetaObject::invokeMethod(
            &presenter_, [this] { presenter_.copyStarted(); }, Qt::QueuedConnection);
    }

    void copyProgressed(qint64 filesDone, quint64 bytesDone) override { progress_.copyProgressed(filesDone, bytesDone); }

    void phaseChanged(Transfer::Phase phase) override
    {
        progress_.phaseChanged(phase);
        if (phase == Transfer::Phase::Switching)
            QMetaObject::invokeMethod(
                &presenter_, [this] { presenter_.switchBegan(); }, Qt::QueuedConnection);
    }

    platform::Cancellation* cancellation() override { return &cancellation_; }

private:
    void alert(const QString& msg, const QString& msg2)
    {
        onMainThread([&] {
            presenter_.alertComing();
            Tool::alertWithMsg(msg, msg2);
        });
    }

    template <typename Work>
    void onMainThread(Work work)
    {
        QMetaObject::invokeMethod(&presenter_, work, Qt::BlockingQueuedConnection);
    }

    ProgressPresenter& presenter_;
    Transfer::TransferProgress& progress_;
    platform::Cancellation& cancellation_;
};

}  // namespace

void runTransferWithProgress(QWidget* parent, const QString& title,
                             const std::function<void(Transfer::Conversation&)>& transfer)
{
    Transfer::TransferProgress progress;
    platform::Cancellation cancellation;
    ProgressPresenter presenter(parent, title, progress, cancellation);
    WorkerConversation conversation(presenter, progress, cancellation);
    QEventLoop loop;
    std::thread worker([&] {
        transfer(conversation);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}
