#pragma once

// Who draws OpenGL on this display: asked once, in a child process, so that the player
// itself never loads a graphics driver it will not use and a driver that crashes or hangs
// takes nothing with it.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <memory>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace platform {

struct GlProbeResult {
    enum class Status {
        notStarted, // no probe was started in this process
        noAnswer,   // the probe did not answer in time, or died
        noGlx,      // no usable GLX: see detail
        answered,   // a context was made current: renderer and direct hold
    };
    Status status = Status::notStarted;
    QString renderer; // GL_RENDERER
    bool direct = false;
    QString detail; // why GLX is not usable
};

// The probe's answer as its child writes it (see probeGlHere).
GlProbeResult parseGlProbeAnswer(const QByteArray& answer);

// The one owner of the probing child: it starts it, takes its answer until a deadline, and
// ends and reaps it when the answer is in, when the deadline passes, or when the owner goes,
// whichever comes first. A child stuck in a driver never outlives its owner.
class GlProbe {
public:
    GlProbe();
    ~GlProbe();
    GlProbe(const GlProbe&) = delete;
    GlProbe& operator=(const GlProbe&) = delete;

    // Starts the child, a fresh image of this program (so any thread may start it), which
    // has deadlineMs to answer. Only the first call starts one.
    void start(int deadlineMs);
    // Takes the answer as it comes, from the event loop of the calling thread, and gives up
    // at the deadline; finished runs once when the probe is over, however it ends (at once
    // when it is over already).
    void collectInBackground(std::function<void()> finished);
    // The answer, blocking until it is in or the deadline has passed; the child is gone
    // afterwards.
    GlProbeResult result();
    // Ends the child now, without an answer unless it had already given one.
    void end();

    bool running() const { return child > 0; }
    // The child's process id while it runs, -1 otherwise.
    pid_t childId() const { return child; }

private:
    // Takes one piece of what the child wrote; true when there was one. The end of the pipe
    // finishes the probe with its answer.
    bool readAvailable();
    // At the deadline: finishes with what the pipe already holds.
    void finishAtDeadline();
    void finish(bool answered);
    void reapChild();

    pid_t child = -1;
    int readEnd = -1;
    bool started = false;
    bool done = false;
    QDeadlineTimer deadline;
    QByteArray answer;
    GlProbeResult answerTaken;
    std::unique_ptr<QSocketNotifier> watch;
    std::unique_ptr<QTimer> timeout;
    std::function<void()> onFinished;
};

} // namespace platform
