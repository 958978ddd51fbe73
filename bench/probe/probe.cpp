// Watches an X screen from outside, the way a person sees it: starts a program, notes when its
// window is mapped and when a few of its pixels show their painted colours, presses the real
// pointer through XTest, samples pixels as fast as the server answers, and reads the server's own
// order of events where an order matters. One JSON object per measurement goes to stdout;
// run_bench.py starts it and reads the results.
//
//   bench_probe start   [options] -- PROGRAM [ARGS]   exec to window mapped and visibly painted
//   bench_probe restart [options] -- PROGRAM [ARGS]   click on a button to a new window painted
//   bench_probe glide   [options] -- PROGRAM [ARGS]   a strip's glide back, hop by hop
//
// Options (coordinates are in the window's client area):
//   --size WxH            the program's window size: picks its window out of the manager's list
//   --points X,Y;X,Y...   pixels that must show their painted colours
//   --expect RRGGBB;...   those colours; without it the probe learns them (calibration): the first
//                         colours that are neither the root colour nor black and then stay the same
//                         for --settle milliseconds
//   --root RRGGBB         the root window's colour (never a painted colour)
//   --tolerance N         per channel, for every colour comparison (default 2)
//   --settle MS           calibration: how long colours must stay unchanged (default 400)
//   --timeout MS          for each wait (default 20000)
//   --interval-us N       pause between two polls (default 500)
//   --log FILE            the program's stdout and stderr (default /dev/null)
//   restart: --mark X,Y   a button that changes the look (pressed first), --mark-point X,Y (one
//            of --points) and --mark-colour RRGGBB (what shows there once it did), --click X,Y
//            (the restart button); needs --expect
//   glide:   --strip Y,HOME,RRGGBB,NOMINAL,HOP,HOP...  (the stub's row, its home Left, its colour,
//            the nominal duration and every hop's Left; may be given more than once),
//            --reps N (each strip, interleaved)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Point {
    int x = 0;
    int y = 0;
};

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};

// Every process we started, so that a failed measurement leaves nothing running.
std::vector<pid_t> g_started;

[[noreturn]] void die(const std::string& why)
{
    std::fprintf(stderr, "bench_probe: %s\n", why.c_str());
    for (pid_t pid : g_started) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::exit(2);
}

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string hex(const Rgb& c)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

std::vector<std::string> split(const std::string& text, char by)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(by, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

int number(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0) {
        die("not a number: '" + text + "'");
    }
    return static_cast<int>(value);
}

Rgb colour(const std::string& text)
{
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        die("not a colour RRGGBB: '" + text + "'");
    }
    const unsigned long v = std::strtoul(text.c_str(), nullptr, 16);
    return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
            static_cast<int>(v & 0xff)};
}

Point point(const std::string& text)
{
    const auto xy = split(text, ',');
    if (xy.size() != 2) {
        die("not a point X,Y: '" + text + "'");
    }
    return {number(xy[0]), number(xy[1])};
}

struct Strip {
    int y = 0;
    int home = 0;
    Rgb colour;
    int nominalMs = 0;
    std::vector<int> hops;
};

struct Options {
    std::string mode;
    int width = 0;
    int height = 0;
    std::vector<Point> points;
    std::vector<Rgb> expect;
    Rgb root{255, 0, 255};
    int tolerance = 2;
    int settleMs = 400;
    int timeoutMs = 20000;
    int intervalUs = 500;
    std::string log = "/dev/null";
    std::optional<Point> mark;
    std::optional<Point> markPoint;
    Rgb markColour;
    std::optional<Point> click;
    std::vector<Strip> strips;
    int reps = 5;
    std::vector<std::string> program;
};

Options parse(int argc, char** argv)
{
    Options o;
    if (argc < 2) {
        die("usage: bench_probe start|restart|glide [options] -- PROGRAM [ARGS]");
    }
    o.mode = argv[1];
    int i = 2;
    auto value = [&](const char* name) -> std::string {
        if (i + 1 >= argc) {
            die(std::string(name) + " needs a value");
        }
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            for (++i; i < argc; ++i) {
                o.program.emplace_back(argv[i]);
            }
            break;
        }
        if (arg == "--size") {
            const auto wh = split(value("--size"), 'x');
            if (wh.size() != 2) {
                die("--size wants WxH");
            }
            o.width = number(wh[0]);
            o.height = number(wh[1]);
        } else if (arg == "--points") {
            for (const auto& p : split(value("--points"), ';')) {
                o.points.push_back(point(p));
            }
        } else if (arg == "--expect") {
            for (const auto& c : split(value("--expect"), ';')) {
                o.expect.push_back(colour(c));
            }
        } else if (arg == "--root") {
            o.root = colour(value("--root"));
        } else if (arg == "--tolerance") {
            o.tolerance = number(value("--tolerance"));
        } else if (arg == "--settle") {
            o.settleMs = number(value("--settle"));
        } else if (arg == "--timeout") {
            o.timeoutMs = number(value("--timeout"));
        } else if (arg == "--interval-us") {
            o.intervalUs = number(value("--interval-us"));
        } else if (arg == "--log") {
            o.log = value("--log");
        } else if (arg == "--mark") {
            o.mark = point(value("--mark"));
        } else if (arg == "--mark-point") {
            o.markPoint = point(value("--mark-point"));
        } else if (arg == "--mark-colour") {
            o.markColour = colour(value("--mark-colour"));
        } else if (arg == "--click") {
            o.click = point(value("--click"));
        } else if (arg == "--strip") {
            const auto f = split(value("--strip"), ',');
            if (f.size() < 5) {
                die("--strip wants Y,HOME,RRGGBB,NOMINAL,HOP[,HOP...]");
            }
            Strip s{number(f[0]), number(f[1]), colour(f[2]), number(f[3]), {}};
            for (std::size_t k = 4; k < f.size(); ++k) {
                s.hops.push_back(number(f[k]));
            }
            o.strips.push_back(s);
        } else if (arg == "--reps") {
            o.reps = number(value("--reps"));
        } else {
            die("unknown option " + arg);
        }
    }
    if (o.program.empty() || o.width <= 0 || o.height <= 0 || o.points.empty()) {
        die("needs --size, --points and a program after --");
    }
    if (!o.expect.empty() && o.expect.size() != o.points.size()) {
        die("--expect needs one colour for each point");
    }
    if (o.mode == "restart" && (!o.mark || !o.markPoint || !o.click || o.expect.empty())) {
        die("restart needs --expect, --mark, --mark-point, --mark-colour and --click");
    }
    if (o.mode == "glide" && o.strips.empty()) {
        die("glide needs --strip");
    }
    if (o.mode != "start" && o.mode != "restart" && o.mode != "glide") {
        die("unknown mode " + o.mode);
    }
    return o;
}

// ---- processes ----

pid_t spawn(const std::vector<std::string>& program, const std::string& log)
{
    std::vector<char*> argv;
    argv.reserve(program.size() + 1);
    for (const auto& a : program) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        die("cannot start " + program[0] + ": " + std::strerror(err));
    }
    g_started.push_back(pid);
    return pid;
}

bool exists(pid_t pid)
{
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
        return false;
    }
    if (done < 0 && errno == ECHILD) {
        return kill(pid, 0) == 0;
    }
    return true;
}

// Ends a process by its pid and reaps it if it is ours (a restarted instance becomes ours
// through the subreaper flag once its starter has gone).
void end(pid_t pid)
{
    if (pid <= 0 || !exists(pid)) {
        return;
    }
    kill(pid, SIGTERM);
    const auto t0 = Clock::now();
    while (exists(pid)) {
        if (msSince(t0) > 3000) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Resident memory in KiB, from /proc: the peak, now, and now in anonymous and shared memory
// (what the process holds of its own, as opposed to pages of files such as its libraries).
struct Memory {
    long hwm = -1;
    long rss = -1;
    long anon = -1;
    long shmem = -1;
};

Memory memoryOf(pid_t pid)
{
    Memory m;
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            std::sscanf(line, "VmHWM: %ld", &m.hwm);
            std::sscanf(line, "VmRSS: %ld", &m.rss);
            std::sscanf(line, "RssAnon: %ld", &m.anon);
            std::sscanf(line, "RssShmem: %ld", &m.shmem);
        }
        std::fclose(f);
    }
    return m;
}

// CPU time the process has used so far, all its threads, in milliseconds (-1 if unknown).
double cpuMsOf(pid_t pid)
{
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(dir.c_str());
    if (!tasks) {
        return -1;
    }
    double ns = 0;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        const std::string path = dir + "/" + task->d_name + "/schedstat";
        if (FILE* f = std::fopen(path.c_str(), "r")) {
            unsigned long long run = 0;
            if (std::fscanf(f, "%llu", &run) == 1) {
                ns += static_cast<double>(run);
            }
            std::fclose(f);
        }
    }
    closedir(tasks);
    return ns / 1e6;
}

// ---- the X screen ----

bool g_xError = false;

int onXError(Display* /*display*/, XErrorEvent* /*error*/)
{
    g_xError = true; // a window that went away between two requests
    return 0;
}

class Screen {
public:
    Screen()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display) {
            die("cannot open the display");
        }
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
            die("the X server has no XTest extension");
        }
        XSetErrorHandler(onXError);
        m_root = DefaultRootWindow(m_display);
        m_clientList = XInternAtom(m_display, "_NET_CLIENT_LIST", False);
        m_wmPid = XInternAtom(m_display, "_NET_WM_PID", False);
    }
    ~Screen() { XCloseDisplay(m_display); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The windows the window manager looks after.
    std::vector<Window> Clients()
    {
        std::vector<Window> out;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, m_root, m_clientList, 0, 4096, False, XA_WINDOW, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            if (format == 32) {
                const auto* ids = reinterpret_cast<const unsigned long*>(data);
                out.assign(ids, ids + count);
            }
            XFree(data);
        }
        return out;
    }

    bool Viewable(Window w, int* width = nullptr, int* height = nullptr)
    {
        XWindowAttributes a{};
        g_xError = false;
        if (!XGetWindowAttributes(m_display, w, &a) || g_xError) {
            return false;
        }
        if (width) {
            *width = a.width;
        }
        if (height) {
            *height = a.height;
        }
        return a.map_state == IsViewable;
    }

    long PidOf(Window w)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        g_xError = false;
        if (XGetWindowProperty(m_display, w, m_wmPid, 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            if (format == 32 && count == 1) {
                pid = static_cast<long>(*reinterpret_cast<const unsigned long*>(data));
            }
            XFree(data);
        }
        return g_xError ? -1 : pid;
    }

    // A viewable client window of the given size, of `pid` (any pid when -1), not in `skip`.
    std::optional<Window> Find(long pid, int width, int height, const std::set<Window>& skip)
    {
        for (Window w : Clients()) {
            int ww = 0;
            int hh = 0;
            if (skip.count(w) || !Viewable(w, &ww, &hh) || ww != width || hh != height) {
                continue;
            }
            if (pid < 0 || PidOf(w) == pid) {
                return w;
            }
        }
        return std::nullopt;
    }

    Point Origin(Window w)
    {
        int x = 0;
        int y = 0;
        Window child = None;
        XTranslateCoordinates(m_display, w, m_root, 0, 0, &x, &y, &child);
        return {x, y};
    }

    // Pixels of one screen row, from x to x + width - 1, as a person sees them.
    std::vector<Rgb> Row(int x, int y, int width)
    {
        std::vector<Rgb> out;
        g_xError = false;
        XImage* image =
            XGetImage(m_display, m_root, x, y, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
        if (!image) {
            return out;
        }
        out.reserve(static_cast<std::size_t>(width));
        for (int i = 0; i < width; ++i) {
            const unsigned long p = XGetPixel(image, i, 0);
            out.push_back({static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                           static_cast<int>(p & 0xff)});
        }
        XDestroyImage(image);
        return out;
    }

    Rgb Pixel(Point at)
    {
        const auto row = Row(at.x, at.y, 1);
        return row.empty() ? Rgb{-1, -1, -1} : row[0];
    }

    void MoveTo(Point at)
    {
        XTestFakeMotionEvent(m_display, -1, at.x, at.y, CurrentTime);
        XSync(m_display, False);
    }

    void Press(int button)
    {
        XTestFakeButtonEvent(m_display, static_cast<unsigned>(button), True, CurrentTime);
        XFlush(m_display);
    }

    void Release(int button)
    {
        XTestFakeButtonEvent(m_display, static_cast<unsigned>(button), False, CurrentTime);
        XFlush(m_display);
    }

    void Sync() { XSync(m_display, False); }

    // From now on, the X server's own order of two events: the old window leaving the screen
    // (unmapped or destroyed) and the first drawing into a new window of the given size. Both
    // reach us as events, in the order the server handled them.
    void WatchOrder(Window old, int width, int height)
    {
        int error = 0;
        if (!XDamageQueryExtension(m_display, &m_damageEvent, &error)) {
            die("the X server has no DAMAGE extension");
        }
        m_old = old;
        m_width = width;
        m_height = height;
        XSelectInput(m_display, m_root, SubstructureNotifyMask);
        XSelectInput(m_display, old, StructureNotifyMask);
        XSync(m_display, False);
    }

    struct Order {
        int oldGone = -1;  // position of the old window's leaving among the events, -1: not yet
        int newDrawn = -1; // position of the first drawing into the new window
    };

    // Reads the events that have arrived.
    const Order& DrainEvents()
    {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            ++m_events;
            if (event.type == CreateNotify && event.xcreatewindow.parent == m_root &&
                event.xcreatewindow.window != m_old && event.xcreatewindow.width == m_width &&
                event.xcreatewindow.height == m_height) {
                m_damages.push_back(
                    XDamageCreate(m_display, event.xcreatewindow.window, XDamageReportNonEmpty));
            } else if ((event.type == UnmapNotify && event.xunmap.window == m_old) ||
                       (event.type == DestroyNotify && event.xdestroywindow.window == m_old)) {
                if (m_order.oldGone < 0) {
                    m_order.oldGone = m_events;
                }
            } else if (event.type == m_damageEvent + XDamageNotify) {
                if (m_order.newDrawn < 0) {
                    m_order.newDrawn = m_events;
                }
            }
        }
        return m_order;
    }

private:
    Display* m_display = nullptr;
    Window m_root = None;
    Atom m_clientList = None;
    Atom m_wmPid = None;
    int m_damageEvent = 0;
    Window m_old = None;
    int m_width = 0;
    int m_height = 0;
    int m_events = 0;
    std::vector<Damage> m_damages;
    Order m_order;
};

Point plus(Point a, Point b)
{
    return {a.x + b.x, a.y + b.y};
}

void pause(const Options& o)
{
    if (o.intervalUs > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(o.intervalUs));
    }
}

std::vector<Rgb> sample(Screen& screen, Point origin, const std::vector<Point>& points)
{
    std::vector<Rgb> out;
    out.reserve(points.size());
    for (const Point& p : points) {
        out.push_back(screen.Pixel(plus(origin, p)));
    }
    return out;
}

std::string coloursJson(const std::vector<Rgb>& colours)
{
    std::string out = "[";
    for (std::size_t i = 0; i < colours.size(); ++i) {
        out += (i ? ",\"" : "\"") + hex(colours[i]) + "\"";
    }
    return out + "]";
}

struct Shown {
    Window window = None;
    double mappedMs = -1;
    double visibleMs = -1;
    std::vector<Rgb> colours;
};

// Waits for a window of `pid` (any pid: -1) other than those in `skip` to be mapped and to show
// the expected colours (or, without expectations, to settle on painted colours). `alive` says
// whether waiting still makes sense.
template <class Alive>
Shown awaitShown(Screen& screen, const Options& o, Clock::time_point t0, long pid,
                 const std::set<Window>& skip, Alive alive)
{
    Shown shown;
    std::vector<Rgb> last;
    double stableSince = -1;
    Point origin;
    for (;;) {
        const double now = msSince(t0);
        if (now > o.timeoutMs) {
            die("no window of " + std::to_string(o.width) + "x" + std::to_string(o.height) +
                (shown.window ? " showed the expected colours" : " was mapped") + " within " +
                std::to_string(o.timeoutMs) + " ms; last seen: " + coloursJson(last));
        }
        if (!alive()) {
            die("the program ended before its window was painted");
        }
        if (shown.window == None) {
            if (auto w = screen.Find(pid, o.width, o.height, skip)) {
                shown.window = *w;
                shown.mappedMs = msSince(t0);
                origin = screen.Origin(*w);
            }
        }
        if (shown.window != None) {
            const auto colours = sample(screen, origin, o.points);
            const double at = msSince(t0);
            if (!o.expect.empty()) {
                last = colours;
                bool all = true;
                for (std::size_t i = 0; i < colours.size(); ++i) {
                    all = all && near(colours[i], o.expect[i], o.tolerance);
                }
                if (all) {
                    shown.visibleMs = at;
                    shown.colours = colours;
                    return shown;
                }
            } else {
                bool painted = true;
                for (const Rgb& c : colours) {
                    painted = painted && !near(c, o.root, o.tolerance) &&
                              !near(c, Rgb{0, 0, 0}, o.tolerance);
                }
                if (!painted) {
                    stableSince = -1;
                } else if (stableSince < 0 || colours != last) {
                    stableSince = at;
                } else if (at - stableSince >= o.settleMs) {
                    shown.visibleMs = stableSince;
                    shown.colours = colours;
                    return shown;
                }
                last = colours;
            }
        }
        pause(o);
    }
}

// ---- the three measurements ----

int runStart(const Options& o)
{
    Screen screen;
    screen.MoveTo({0, 0}); // nothing of the window is under the pointer
    const auto t0 = Clock::now();
    const pid_t pid = spawn(o.program, o.log);
    const Shown shown = awaitShown(screen, o, t0, pid, {}, [&] { return exists(pid); });
    const double cpuMs = cpuMsOf(pid);
    const Memory m = memoryOf(pid);
    std::printf("{\"mode\":\"start\",\"mapped_ms\":%.3f,\"visible_ms\":%.3f,\"cpu_ms\":%.3f,"
                "\"hwm_kb\":%ld,\"rss_kb\":%ld,\"anon_kb\":%ld,\"shmem_kb\":%ld,"
                "\"colours\":%s}\n",
                shown.mappedMs, shown.visibleMs, cpuMs, m.hwm, m.rss, m.anon, m.shmem,
                coloursJson(shown.colours).c_str());
    std::fflush(stdout);
    end(pid);
    return 0;
}

void clickAt(Screen& screen, Point at)
{
    screen.MoveTo(at);
    screen.Press(1);
    screen.Release(1);
    screen.Sync();
}

// The first child of `pid`'s main thread, or -1: the instance a restart started.
long childOf(pid_t pid)
{
    const std::string path =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    long child = -1;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        if (std::fscanf(f, "%ld", &child) != 1) {
            child = -1;
        }
        std::fclose(f);
    }
    return child;
}

int runRestart(const Options& o)
{
    // The new instance is started by the old one; once the old one ends it becomes our child.
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    Screen screen;
    screen.MoveTo({0, 0});
    const auto cold0 = Clock::now();
    const pid_t oldPid = spawn(o.program, o.log);
    const Shown first = awaitShown(screen, o, cold0, oldPid, {}, [&] { return exists(oldPid); });
    const Point origin = screen.Origin(first.window);

    // Make the old window look different from a fresh one, so the new one is told apart by its
    // pixels and not only by its window id.
    clickAt(screen, plus(origin, *o.mark));
    const auto markDeadline = Clock::now() + std::chrono::milliseconds(o.timeoutMs);
    while (!near(screen.Pixel(plus(origin, *o.markPoint)), o.markColour, o.tolerance)) {
        if (Clock::now() > markDeadline) {
            die("the mark never showed");
        }
        pause(o);
    }
    screen.MoveTo(plus(origin, *o.click));
    // Let the hover look of the button settle before the clock starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // Whether the old window left before the new one was drawn is decided by the X server's own
    // order of events (see WatchOrder). The times come from the pixels: the points on the mark's
    // row (where old and new look different) are read in one request, so a poll sees one instant
    // of the screen; the other points are checked once that row is fresh.
    screen.WatchOrder(first.window, o.width, o.height);
    std::vector<std::size_t> onRow;
    int rowFrom = o.markPoint->x;
    int rowTo = o.markPoint->x;
    for (std::size_t i = 0; i < o.points.size(); ++i) {
        if (o.points[i].y == o.markPoint->y) {
            onRow.push_back(i);
            rowFrom = std::min(rowFrom, o.points[i].x);
            rowTo = std::max(rowTo, o.points[i].x);
        }
    }
    if (onRow.empty()) {
        die("the mark point must be one of --points");
    }
    double spawnedMs = -1;
    double mappedMs = -1;
    double visibleMs = -1;
    double oldGoneMs = -1;
    double gapMs = -1; // first time the root showed through where the window is
    long newPid = -1;
    bool leftFirst = false;
    bool wholeLook = true; // every point, not only the row, showed the fresh window
    double newCpuMs = -1;  // CPU time the new instance had used when it showed
    Window fresh = None;
    Point at = origin;
    const auto t0 = Clock::now();
    screen.Press(1);
    screen.Release(1);
    while (visibleMs < 0 || oldGoneMs < 0) {
        const double now = msSince(t0);
        if (now > o.timeoutMs) {
            die(visibleMs < 0 ? "no new window was painted after the click"
                              : "the old window never left");
        }
        if (spawnedMs < 0 && (newPid = childOf(oldPid)) > 0) {
            spawnedMs = now;
        }
        if (fresh == None) {
            if (auto w = screen.Find(-1, o.width, o.height, {first.window})) {
                fresh = *w;
                mappedMs = msSince(t0);
                at = screen.Origin(fresh);
            }
        }
        if (oldGoneMs < 0 && !screen.Viewable(first.window)) {
            oldGoneMs = msSince(t0);
        }
        const auto row = screen.Row(at.x + rowFrom, at.y + o.markPoint->y, rowTo - rowFrom + 1);
        const double sampled = msSince(t0);
        bool freshLook = fresh != None && !row.empty();
        for (std::size_t i : onRow) {
            const Rgb c = row.empty() ? Rgb{-1, -1, -1}
                                      : row[static_cast<std::size_t>(o.points[i].x - rowFrom)];
            freshLook = freshLook && near(c, o.expect[i], o.tolerance);
            if (gapMs < 0 && near(c, o.root, o.tolerance)) {
                gapMs = sampled;
            }
        }
        const Screen::Order& order = screen.DrainEvents();
        if (order.oldGone >= 0 && (order.newDrawn < 0 || order.oldGone < order.newDrawn)) {
            leftFirst = true;
        }
        if (freshLook && visibleMs < 0) {
            visibleMs = sampled;
            if (newPid > 0) {
                newCpuMs = cpuMsOf(static_cast<pid_t>(newPid));
            }
            const auto colours = sample(screen, at, o.points);
            for (std::size_t i = 0; i < colours.size(); ++i) {
                wholeLook = wholeLook && near(colours[i], o.expect[i], o.tolerance);
            }
        }
        pause(o);
    }
    const long shownPid = screen.PidOf(fresh);
    if (shownPid > 0) {
        newPid = shownPid;
    }
    const Memory m = newPid > 0 ? memoryOf(static_cast<pid_t>(newPid)) : Memory{};
    std::printf("{\"mode\":\"restart\",\"cold_visible_ms\":%.3f,\"spawned_ms\":%.3f,"
                "\"mapped_ms\":%.3f,\"visible_ms\":%.3f,\"old_gone_ms\":%.3f,"
                "\"old_left_first\":%s,\"event_old_gone\":%d,\"event_new_drawn\":%d,"
                "\"gap_ms\":%.3f,\"whole_look\":%s,\"cpu_ms\":%.3f,"
                "\"same_place\":%s,\"hwm_kb\":%ld,\"rss_kb\":%ld}\n",
                first.visibleMs, spawnedMs, mappedMs, visibleMs, oldGoneMs,
                leftFirst ? "true" : "false", screen.DrainEvents().oldGone,
                screen.DrainEvents().newDrawn, gapMs, wholeLook ? "true" : "false", newCpuMs,
                at.x == origin.x && at.y == origin.y ? "true" : "false", m.hwm, m.rss);
    std::fflush(stdout);
    if (newPid > 0 && newPid != oldPid) {
        end(static_cast<pid_t>(newPid));
    }
    end(oldPid);
    return 0;
}

// One glide: right press on the stub at home, then every hop position and home again, watched on
// one screen row.
void glideOnce(Screen& screen, const Options& o, Point origin, const Strip& s, int index)
{
    constexpr int Middle = 16; // of a 33-pixel stub
    const int from = std::min(*std::min_element(s.hops.begin(), s.hops.end()), s.home) + Middle;
    const int to = std::max(*std::max_element(s.hops.begin(), s.hops.end()), s.home) + Middle;
    const Point press = plus(origin, {s.home + Middle, s.y});
    screen.MoveTo(press);
    std::this_thread::sleep_for(std::chrono::milliseconds(150)); // the last glide's repaints
    auto at = [&](const std::vector<Rgb>& row, int left) {
        return near(row[static_cast<std::size_t>(left + Middle - from)], s.colour, o.tolerance);
    };
    const auto before = screen.Row(origin.x + from, origin.y + s.y, to - from + 1);
    if (before.empty() || !at(before, s.home)) {
        die("the strip is not at home before its glide");
    }

    std::vector<double> seen(s.hops.size(), -1);
    double leftHome = -1;
    double home = -1;
    long polls = 0;
    const auto t0 = Clock::now();
    screen.Press(3);
    screen.Release(3);
    for (;;) {
        const auto row = screen.Row(origin.x + from, origin.y + s.y, to - from + 1);
        const double t = msSince(t0);
        ++polls;
        if (row.empty() || t > o.timeoutMs) {
            break;
        }
        bool onHop = false;
        for (std::size_t h = 0; h < s.hops.size(); ++h) {
            if (at(row, s.hops[h])) {
                onHop = true;
                if (seen[h] < 0) {
                    seen[h] = t;
                }
            }
        }
        const bool atHome = at(row, s.home);
        if (!atHome && leftHome < 0) {
            leftHome = t;
        }
        const bool away =
            leftHome >= 0 || std::any_of(seen.begin(), seen.end(), [](double v) { return v >= 0; });
        if (away && atHome && !onHop) {
            home = t;
            break;
        }
        if (o.intervalUs > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(o.intervalUs / 4));
        }
    }
    int painted = 0;
    bool inOrder = true;
    double previous = -1;
    std::string hops = "[";
    for (std::size_t h = 0; h < seen.size(); ++h) {
        painted += seen[h] >= 0 ? 1 : 0;
        inOrder = inOrder && (seen[h] < 0 || seen[h] >= previous);
        previous = std::max(previous, seen[h]);
        char item[32];
        std::snprintf(item, sizeof item, "%s%.3f", h ? "," : "", seen[h]);
        hops += item;
    }
    hops += "]";
    std::printf("{\"mode\":\"glide\",\"strip\":%d,\"nominal_ms\":%d,\"hops\":%zu,\"painted\":%d,"
                "\"in_order\":%s,\"duration_ms\":%.3f,\"first_hop_ms\":%.3f,\"seen_ms\":%s,"
                "\"polls\":%ld}\n",
                index, s.nominalMs, s.hops.size(), painted, inOrder ? "true" : "false", home,
                seen.empty() ? -1.0 : seen[0], hops.c_str(), polls);
    std::fflush(stdout);
}

int runGlide(const Options& o)
{
    Screen screen;
    screen.MoveTo({0, 0});
    const auto t0 = Clock::now();
    const pid_t pid = spawn(o.program, o.log);
    const Shown shown = awaitShown(screen, o, t0, pid, {}, [&] { return exists(pid); });
    const Point origin = screen.Origin(shown.window);
    for (int rep = 0; rep < o.reps; ++rep) {
        for (std::size_t k = 0; k < o.strips.size(); ++k) {
            glideOnce(screen, o, origin, o.strips[k], static_cast<int>(k));
        }
    }
    end(pid);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    const Options o = parse(argc, argv);
    if (o.mode == "start") {
        return runStart(o);
    }
    if (o.mode == "restart") {
        return runRestart(o);
    }
    return runGlide(o);
}
