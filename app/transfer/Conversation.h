// How an export, an import or the start-up recovery talks to its user, and the outcomes and
// steps it tells: the window and the command line each implement it their own way.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class Cancellation;
}

namespace Transfer {

enum class Outcome {
    Success,
    Failure,
    Cancelled,  // stopped at the user's request, with the host data and the destination as before
};

// The steps of a run after the checks and the question.
enum class Phase {
    Preparing,  // checks and the question, before any copy
    Copying,
    Verifying,  // the copy compared with its source
    Switching,  // the copy takes its place; no stopping from here on
    Finishing,  // what was set aside is cleaned up
};

// How a transfer talks to its user.
class Conversation {
public:
    virtual ~Conversation() = default;

    // Asks a question with two answers: true for btOk (the default), false for btNg.
    [[nodiscard]] virtual bool ask(const QString& msg, const QString& msg2, const QString& btOk, const QString& btNg) = 0;

    // Tells an outcome: msg, with msg2 below it (empty for none).
    virtual void tell(Outcome outcome, const QString& msg, const QString& msg2) = 0;

    // Tells what the start-up did about an interrupted run; not an outcome of this run.
    virtual void inform(const QString& msg, const QString& msg2) = 0;

    // The copies begin: they copy the sources, and land in the landing folders, which grow as they
    // run. Called on the thread that runs the transfer.
    virtual void copyStarting(const QStringList& sources, const QStringList& landingFolders)
    {
        (void)sources;
        (void)landingFolders;
    }

    // What all of the copying makes, for sources that cannot be measured as folders (an archive
    // being unpacked): called right after copyStarting, with no sources.
    virtual void copyTotalsKnown(qint64 filesTotal, quint64 bytesTotal)
    {
        (void)filesTotal;
        (void)bytesTotal;
    }

    // How much of the copying is done, for copies whose landing folders (copyStarting) cannot be
    // measured from outside, such as an archive being written: the files and bytes done so far.
    virtual void copyProgressed(qint64 filesDone, quint64 bytesDone)
    {
        (void)filesDone;
        (void)bytesDone;
    }

    // A later step begins; from Phase::Switching on, the run goes to its end whatever is asked.
    virtual void phaseChanged(Phase phase) { (void)phase; }

    // What the user stops this run with, watched between the steps and by the copies; null when
    // the run cannot be stopped.
    [[nodiscard]] virtual platform::Cancellation* cancellation() { return nullptr; }
};

// What a run tells its user at its end.
struct Told {
    Outcome outcome;
    QString msg;
    QString msg2;
};

// Tells told through conversation.
void tell(Conversation& conversation, const Told& told);

// True once the user has asked to stop the run.
[[nodiscard]] bool isCancelled(Conversation& conversation);

// The point after which the run goes to its end: announces Phase::Switching, after which a cancel
// is no longer taken. False, with nothing announced, when the user cancelled before it.
[[nodiscard]] bool passPointOfNoReturn(Conversation& conversation);

}  // namespace Transfer
