// Preloaded into the program by the restart tests to make one start slow on purpose. Only the
// instance that finds the marker file named by TEILOMAT_SLOW_START_MARKER is held: it removes the
// marker (so the instance after it starts normally) and sleeps for the number of seconds written in
// it, or for good when it says "never". The pid stays the program's own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

__attribute__((constructor)) void holdThisStart()
{
    const char* marker = std::getenv("TEILOMAT_SLOW_START_MARKER");
    if (!marker) {
        return;
    }
    char content[32] = {};
    FILE* file = std::fopen(marker, "r");
    if (!file) {
        return;
    }
    const std::size_t got = std::fread(content, 1, sizeof content - 1, file);
    std::fclose(file);
    content[got] = '\0';
    std::remove(marker);
    if (std::strncmp(content, "never", 5) == 0) {
        for (;;) {
            ::pause();
        }
    }
    ::sleep(static_cast<unsigned>(std::atoi(content)));
}

} // namespace
