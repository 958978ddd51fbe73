#pragma once

#include <QString>
#include <chrono>

// Starting a fresh instance of a program and waiting until it can take input.
namespace vcl {

inline constexpr int SW_SHOW = 5;

struct StartOutcome {
    enum class Result { Ready, Failed, TimedOut };
    Result result;
    QString error; // why it is not Ready; empty when it is

    bool ready() const { return result == Result::Ready; }
};

// Starts `program` (an absolute path: no shell, no PATH search, so spaces and quotes in it are
// harmless) in a session of its own, and returns once the new instance said it is ready for input,
// it ended, or `timeout` passed. A start that does not become ready is ended together with every
// process it started, so that never two instances, nor helpers of a failed start, are left running
// by one start. The show command is accepted for the caller's sake; a new window is always shown
// normally.
StartOutcome WinExec(const QString& program, int showCommand, std::chrono::milliseconds timeout);

// Called once by a started instance when its window is on screen: tells the instance that started
// it, if any, that it is ready. Safe to call when nobody waits.
void AnnounceReadyForInput();

// Takes the readiness channel a starter handed down, so that no later start of ours inherits it.
// Call early, before anything else may start a process.
void AdoptReadinessChannel();

} // namespace vcl
