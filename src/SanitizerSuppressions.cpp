// Built into the program only with the sanitizers (TEILOMAT_SANITIZE): what LeakSanitizer is to
// overlook at exit, so that a leak it reports is ours. Only allocations that live and die inside
// system libraries are named, each with the reason; nothing of this program's own code is.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return
        // libdbus keeps the session bus connection Qt opens at start (accessibility status, the
        // desktop portal) in a cache of its own, with its lock and message bookkeeping, until
        // dbus_shutdown(), which no library may call for the process: 1032 bytes at every end in
        // a real desktop session.
        "leak:libdbus-1.so\n";
}
