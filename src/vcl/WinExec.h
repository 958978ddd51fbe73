#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <string>

// Starting a fresh instance of a program and learning when it can take input.
namespace vcl {

inline constexpr int SW_SHOW = 5;

struct StartOutcome {
    enum class Result { Ready, Failed };
    Result result;
    std::string error; // why it is not Ready; empty when it is

    bool ready() const { return result == Result::Ready; }
};

using TStartDone = std::function<void(const StartOutcome&)>;

// Starts `program` (an absolute path: no shell, no PATH search, so spaces and quotes in it are
// harmless) in a session of its own, and calls `done` once the new instance said it is ready for
// input, or once it failed: it could not be started, it ended or died, or it closed the readiness
// channel before saying so. A failed start is ended together with every process it started.
//
// A new instance that is merely slow (a cold disk, a home folder on the network) is never given
// up: the call waits for it at most `patience` with the caller's window held, which covers every
// ordinary start, and then returns and goes on waiting while the event loop runs.
//
// The pending start belongs to `owner`: while one is pending, a further call for the same owner
// starts nothing and returns false; if the owner goes first, a start that has not become ready by
// then is ended with it. Nor does a call start anything once a start for `owner` has become ready
// (the new instance has taken over), or while this instance has not yet said it is ready to its
// own starter: however many clicks a child makes, one instance follows another. `done` runs at most
// once, never after the owner has gone. The show command is accepted for the caller's sake; a new
// window is always shown normally.
//
// The new instance is told where to say it is ready through the environment variable
// Application->ReadyVariable().
bool WinExec(const std::string& program, int showCommand, QObject& owner, TStartDone done,
             std::chrono::milliseconds patience = std::chrono::milliseconds(1000));

// Whether a start made for `owner` is still waiting for its instance.
bool StartPending(const QObject& owner);

// Called once by a started instance when its window is on screen: tells the instance that started
// it, if any, that it is ready, and from then on the instance outlives its starter. Safe to call
// when nobody waits.
void AnnounceReadyForInput();

// Takes the readiness channel a starter handed down in the environment variable `variable`, so that
// no later start of ours inherits it. Call early, before anything else may start a process. Until
// it announces that it is ready, an instance so started ends when its starter ends (however: a
// signal, a crash), and one whose starter has already gone ends here.
void AdoptReadinessChannel(const std::string& variable);

} // namespace vcl
