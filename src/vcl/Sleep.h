#pragma once

namespace vcl {

// Holds the program for `ms` milliseconds, processing no input: the thread sleeps. What
// changed on screen before the pause is painted first, so each step of an animation that pauses
// between steps is really seen.
void Sleep(int ms);

} // namespace vcl
