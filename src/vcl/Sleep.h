#pragma once

namespace vcl {

// Holds the program for `ms` milliseconds, processing no input. Everything that changed in a shown
// window before the pause (places, sizes, captions, colours, pictures) is painted first, so each
// step of an animation that pauses between steps is really seen.
void Sleep(int ms);

} // namespace vcl
