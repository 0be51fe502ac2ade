// Xvfb and openbox started for a test, and the X tools that read their windows and press keys.
#include "support/XSession.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <chrono>

#include <signal.h>

namespace testsupport {
namespace {

using namespace std::chrono_literals;

// Brings up a separate X server and window manager, then inspects and drives them by running xprop
// and xdotool as child processes. The constructor has to learn the display number from Xvfb first,
// because run() passes display_ to each tool and openbox needs it too. A failed start leaves its
// reason in failure_, which is all that started() looks at. The window queries parse xprop's text
// through windowIds, while key and type ignore whether xdotool succeeded.
constexpr int kWindowManagerAttempts = 3;

const QStringList kPrograms{QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xdotool"),
                            QStringLiteral("xprop")};

// Polls until done() holds or the limit passes; the result of the last poll.
template <typename Done>
bool pollFor(std::chrono::milliseconds limit, Done done)
{
    // The steady clock keeps the limit right when the wall clock is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so it runs at least once even with a limit of
    // zero. The limit is checked only between polls: a done() that blocks, such as one waiting for
    // xprop, can overrun it.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// The window ids after "window id # " on the line of property in xprop's output.
QStringList windowIds(const QString& xpropOutput, const QString& property)
{
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const QString& line : xpropOutput.split(u'\n')) {
        // The colon must follow the name directly, which is why the callers pass -notype:
        // otherwise xprop puts the type in parentheses between the two. A property that is not set
        // has a line without an id and so gives an empty list.
        if (!line.startsWith(property + u':'))
            continue;
        QStringList ids;
        for (const QRegularExpressionMatch& match : id.globalMatch(line))
            ids.append(match.captured());
        return ids;
    }
    return {};
}

// Leaves the pointer null on every path, so stopping the same program again, or one that was never
// started, does nothing.
void stop(std::unique_ptr<ProgramRun>& program)
{
    if (!program)
        return;
    // A wait of zero only asks whether the program has ended already; then there is nothing left
    // to signal.
    if (program->endWithin(0ms).has_value()) {
        program.reset();
        return;
    }
    program->sendSignal(SIGTERM);
    // One that does not end is killed and reaped as it goes.
    [[maybe_unused]] const std::optional<int> ended = program->endWithin(10s);
    program.reset();
}

}  // namespace

QStringList XSession::missingPrograms()
{
    QStringList missing;
    for (const QString& program : kPrograms)
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing.append(program);
    return missing;
}

XSession::XSession(const QString& outputFolder)
{
    // Returning here leaves both process pointers null, which the destructor's stop calls accept.
    if (const QStringList missing = missingPrograms(); !missing.isEmpty()) {
        failure_ = QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "));
        return;
    }
    // Xvfb writes the number of the display it found free to descriptor 1, its output file here.
    server_ = std::make_unique<ProgramRun>(
        QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("Xvfb"))),
        QList<QByteArray>{"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
        QMap<QByteArray, QByteArray>{}, outputFolder);
    QString number;
    // The newline shows that the number is complete: "1" could still grow into "12". The poll also
    // ends when Xvfb exits, so the newline is tested once more afterwards to tell a usable display
    // from a server that gave up.
    if (!pollFor(20s, [&] {
            number = server_->out();
            return number.endsWith(u'\n') || server_->endWithin(0ms).has_value();
        }) ||
        !number.endsWith(u'\n')) {
        failure_ = QStringLiteral("Xvfb did not start: ") + server_->err();
        return;
    }
    // Output of "99" and a newline becomes ":99".
    display_ = ':' + number.trimmed().toLatin1();

    // Under a heavily loaded machine openbox now and then gives up at once without a word; a
    // fresh start on the same display is then tried, a few times at most.
    QString lastFailure;
    for (int attempt = 0; attempt < kWindowManagerAttempts; ++attempt) {
        if (attempt > 0)
            QThread::msleep(200);
        windowManager_ = std::make_unique<ProgramRun>(
            QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("openbox"))),
            QList<QByteArray>{"--sm-disable"}, QMap<QByteArray, QByteArray>{{"DISPLAY", display_}},
            outputFolder);
        // A window manager that has taken over names its check window on the root window.
        const bool tookOver = pollFor(20s, [&] {
            // While no window manager has set the property there is no id to find, so polling goes
            // on. An openbox that has exited ends the poll as well, to save waiting out the 20 s.
            return !windowIds(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"),
                                                             QStringLiteral("_NET_SUPPORTING_WM_CHECK")}),
                              QStringLiteral("_NET_SUPPORTING_WM_CHECK"))
                        .isEmpty() ||
                   windowManager_->endWithin(0ms).has_value();
        });
        // Asked again because a true tookOver may only mean that openbox exited. Success needs
        // both the check window and a process that is still running, and returning then leaves
        // failure_ empty.
        const std::optional<int> ended = windowManager_->endWithin(0ms);
        if (tookOver && !ended)
            return;
        lastFailure = ended ? QStringLiteral("openbox ended with status %1: %2").arg(*ended).arg(windowManager_->err())
                            : QStringLiteral("openbox did not take over the display within 20 s: ") +
                                  windowManager_->err();
        // A manager that is still running but never took over has to go before the next attempt
        // starts another on the same display.
        stop(windowManager_);
    }
    // Reached only when all attempts failed; the reason given is that of the last one.
    failure_ = lastFailure;
}

XSession::~XSession()
{
    stop(windowManager_);
    stop(server_);
}

QString XSession::run(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set only in the child's environment, so the test process keeps its own DISPLAY.
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
    // xprop writes titles as UTF-8 only in a UTF-8 locale.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(QStandardPaths::findExecutable(program), arguments);
    // False both for a tool that could not be started and for one still running after 10 s. The
    // wait after kill() lets the process be reaped before QProcess is destroyed.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // A non-zero exit discards whatever was printed, so callers see a failed tool as empty output.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
               ? QString::fromUtf8(process.readAllStandardOutput())
               : QString();
}

QList<XSession::Window> XSession::clientWindows() const
{
    const QString root = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"),
                                                       QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<Window> windows;
    // Each window takes a further xprop call, so the list is not a snapshot of one moment.
    for (const QString& id : windowIds(root, QStringLiteral("_NET_CLIENT_LIST_STACKING"))) {
        const QString properties =
            run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("-notype"),
                                          QStringLiteral("_NET_WM_NAME"), QStringLiteral("WM_TRANSIENT_FOR"),
                                          QStringLiteral("_NET_WM_STATE")});
        // xprop fails for an id whose window has closed since the list was read, and run() turns
        // that into empty text.
        if (properties.isEmpty())
            continue;
        Window window;
        window.id = id;
        for (const QString& line : properties.split(u'\n')) {
            // The prefix up to and including the opening quote is 16 characters, and the closing
            // quote is one more. For a title of Log the line has 20 characters, so mid(16, 3)
            // gives Log.
            if (line.startsWith(QStringLiteral("_NET_WM_NAME = \"")) && line.endsWith(u'"'))
                window.name = line.mid(16, line.size() - 17);
            else if (line.startsWith(QStringLiteral("_NET_WM_STATE = ")))
                window.modal = line.contains(QStringLiteral("_NET_WM_STATE_MODAL"));
        }
        // value(0) gives an empty string when the list is empty, as for a window that is transient
        // for none.
        window.transientFor = windowIds(properties, QStringLiteral("WM_TRANSIENT_FOR")).value(0);
        windows.append(window);
    }
    return windows;
}

QString XSession::activeWindow() const
{
    return windowIds(run(QStringLiteral("xprop"),
                         {QStringLiteral("-root"), QStringLiteral("-notype"), QStringLiteral("_NET_ACTIVE_WINDOW")}),
                     QStringLiteral("_NET_ACTIVE_WINDOW"))
        .value(0);
}

void XSession::key(const QString& keys) const
{
    (void)run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

void XSession::type(const QString& text) const
{
    (void)run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"), text});
}

QString describe(const QList<XSession::Window>& windows)
{
    QStringList parts;
    for (const XSession::Window& window : windows) {
        // Passing both values in one arg() call keeps a title that itself contains "%1" from being
        // substituted again.
        QString part = QStringLiteral("%1 \"%2\"").arg(window.id, window.name);
        if (!window.transientFor.isEmpty())
            part += QStringLiteral(" [transient for %1]").arg(window.transientFor);
        if (window.modal)
            part += QStringLiteral(" [modal]");
        parts.append(part);
    }
    return parts.join(QStringLiteral("; "));
}

}  // namespace testsupport
