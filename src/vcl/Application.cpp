#include "vcl/Application.h"

#include "vcl/Accessible.h"
#include "vcl/Font.h"
#include "vcl/ReportError.h"
#include "vcl/TouchInput.h"
#include "vcl/WinExec.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPalette>
#include <QPluginLoader>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace vcl {

TApplication* Application = nullptr;

namespace {

// Tells a waiting starter we are ready once the first frame of the main window has been painted
// and handed to the screen.
class FirstPaintWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                // The frame is queued for the X server, not yet on the screen. Only once the
                // server has drawn it may a waiting starter let its own window go; otherwise the
                // old window can vanish before the new one shows.
                QGuiApplication::sync();
                AnnounceReadyForInput();
                deleteLater();
            });
        }
        return false;
    }
};

// The running program file's path as the file system spells it, byte for byte: a folder named in
// Latin-1 on a UTF-8 desktop has no faithful QString, and a path decoded and encoded again names
// no file.
std::string programFile()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t got = ::readlink("/proc/self/exe", path.data(), path.size());
    if (got <= 0 || static_cast<std::size_t>(got) >= path.size()) {
        return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    }
    path.resize(static_cast<std::size_t>(got));
    return path;
}

// Ends the program when another X client destroys the main window (xdotool windowclose, a
// window manager's "kill"): Qt carries on without a window, and the child sees nothing to end.
class WindowDestroyedWatcher : public QAbstractNativeEventFilter {
public:
    explicit WindowDestroyedWatcher(std::function<void()> lost) : m_lost(std::move(lost)) {}

    void Watch(WId window) { m_window = window; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override
    {
        if (m_window == 0 || type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
            reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == m_window) {
            m_window = 0;
            m_lost();
        }
        return false;
    }

private:
    std::function<void()> m_lost;
    WId m_window = 0;
};

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

enum class XAnswer { No, NoSuchScreen, Yes };

// Whether the X server DISPLAY names takes a connection and has the screen it names. Qt ends the
// process with abort() when either fails, so this is asked first.
XAnswer xServerAnswers()
{
    if (environment("DISPLAY").empty()) {
        return XAnswer::No;
    }
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    XAnswer answer = XAnswer::No;
    const int error = xcb_connection_has_error(c);
    if (error == XCB_CONN_CLOSED_INVALID_SCREEN) {
        answer = XAnswer::NoSuchScreen;
    } else if (error == 0) {
        const int screens = xcb_setup_roots_length(xcb_get_setup(c));
        answer = screen >= 0 && screen < screens ? XAnswer::Yes : XAnswer::NoSuchScreen;
    }
    xcb_disconnect(c);
    return answer;
}

// The platform names Qt's installed platform plugins answer to ("xcb", "wayland", "offscreen"...),
// read from the plugins' metadata without loading them.
QStringList installedPlatforms()
{
    QStringList folders;
    const QString extra = QString::fromLocal8Bit(environment("QT_QPA_PLATFORM_PLUGIN_PATH"));
    for (const QString& folder : extra.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        folders << folder;
    }
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    QStringList keys;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files)) {
            const QPluginLoader plugin(dir.filePath(file));
            const QJsonArray names = plugin.metaData()
                                         .value(QLatin1String("MetaData"))
                                         .toObject()
                                         .value(QLatin1String("Keys"))
                                         .toArray();
            for (const auto& name : names) {
                keys << name.toString();
            }
        }
    }
    return keys;
}

// Whether QT_SCALE_FACTOR, where set, is a number Qt can scale by. A negative one crashes Qt,
// zero makes the window invisible.
bool scaleFactorUsable()
{
    const std::string text = environment("QT_SCALE_FACTOR");
    if (text.empty()) {
        return true;
    }
    bool ok = false;
    const double factor = QString::fromStdString(text).toDouble(&ok);
    return ok && std::isfinite(factor) && factor > 0;
}

// Whether a Wayland compositor listens where a Wayland client looks for it (libwayland's rules:
// WAYLAND_SOCKET, else WAYLAND_DISPLAY or "wayland-0", relative to XDG_RUNTIME_DIR unless
// absolute).
bool waylandCompositorAnswers()
{
    if (!environment("WAYLAND_SOCKET").empty()) {
        return true;
    }
    std::string name = environment("WAYLAND_DISPLAY");
    if (name.empty()) {
        name = "wayland-0";
    }
    if (name.front() != '/') {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty()) {
            return false;
        }
        name = runtime + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(static_cast<char*>(address.sun_path), name.c_str(), name.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool up = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return up;
}

bool waylandPlatformInstalled()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty();
}

// The platforms the user named (QT_QPA_PLATFORM or -platform; Qt tries a list separated by ';'
// in order), without their options; empty when the user named none.
QStringList chosenPlatforms(int argc, char** argv)
{
    QString chosen = QString::fromLocal8Bit(environment("QT_QPA_PLATFORM"));
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "-platform" || arg == "--platform") && i + 1 < argc) {
            chosen = QString::fromLocal8Bit(argv[i + 1]);
        }
    }
    QStringList names;
    for (const QString& entry : chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        names << entry.section(QLatin1Char(':'), 0, 0).trimmed();
    }
    return names;
}

// Chooses the platform where the user did not, and says whether a display can be reached.
TStartupProblem choosePlatform(int argc, char** argv)
{
    const QStringList chosen = chosenPlatforms(argc, argv);
    if (chosen.isEmpty()) {
        switch (xServerAnswers()) {
        case XAnswer::Yes:
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            return TStartupProblem::None;
        case XAnswer::NoSuchScreen:
            return TStartupProblem::NoSuchScreen;
        case XAnswer::No:
            break;
        }
        if (waylandCompositorAnswers()) {
            if (!waylandPlatformInstalled()) {
                return TStartupProblem::NoWaylandPlatform;
            }
            ::setenv("QT_QPA_PLATFORM", "wayland", 1);
            return TStartupProblem::None;
        }
        return TStartupProblem::NoDisplay;
    }
    // Qt aborts when none of the named platforms is installed.
    const QStringList installed = installedPlatforms();
    const bool oneKnown =
        std::any_of(chosen.begin(), chosen.end(), [&installed](const QString& name) {
            return installed.contains(name, Qt::CaseInsensitive);
        });
    if (!oneKnown) {
        return TStartupProblem::UnknownPlatform;
    }
    // Only a choice of displays alone is checked: offscreen, VNC or a framebuffer need none.
    bool onlyDisplays = true;
    bool oneAnswers = false;
    bool noSuchScreen = false;
    for (const QString& name : chosen) {
        if (name == QLatin1String("xcb")) {
            const XAnswer x = xServerAnswers();
            oneAnswers = oneAnswers || x == XAnswer::Yes;
            noSuchScreen = noSuchScreen || x == XAnswer::NoSuchScreen;
        } else if (name.startsWith(QLatin1String("wayland"))) {
            oneAnswers = oneAnswers || waylandCompositorAnswers();
        } else {
            onlyDisplays = false;
        }
    }
    if (!onlyDisplays || oneAnswers) {
        return TStartupProblem::None;
    }
    return noSuchScreen ? TStartupProblem::NoSuchScreen : TStartupProblem::NoDisplay;
}

} // namespace

TApplication::TApplication(int& argc, char** argv, std::string_view readyVariable)
    : m_readyVariable(readyVariable)
{
    Application = this;
    AdoptReadinessChannel(m_readyVariable);
    if (!scaleFactorUsable()) {
        ::unsetenv("QT_SCALE_FACTOR");
        m_ignoredScaleFactor = true;
    }
    m_startupProblem = choosePlatform(argc, argv);
    if (m_startupProblem != TStartupProblem::None) {
        return;
    }
    m_touch = TTouchInput::TakeOver();
    m_app = std::make_unique<QApplication>(argc, argv);
    InstallAccessibleInterfaces();
    if (m_touch) {
        m_touch->Restore();
        m_touch->Open();
    }
    m_exeName = programFile();
    // Qt 6 paints only in true colour: on a display of 256 colours or fewer every paint fails and
    // the window would stay blank.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && screen->depth() <= 8) {
        m_startupProblem = TStartupProblem::TooFewColours;
    }
}

TApplication::~TApplication()
{
    m_mainForm.reset();
    m_touch.reset();
    Application = nullptr;
}

void TApplication::Initialize()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(SansSerif(11));
    // The window speaks German whatever the desktop's language, and so must the texts Qt brings
    // itself (the text box's context menu).
    auto* german = new QTranslator(m_app.get());
    if (german->load(QStringLiteral("qtbase_de"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(german);
    } else {
        ReportError("cannot load Qt's German texts (qtbase_de.qm from " +
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString() +
                    "); menus of the text box show in English");
        delete german;
    }
}

int TApplication::Run()
{
    if (!m_mainForm) {
        return 0;
    }
    m_mainForm->installEventFilter(new FirstPaintWatcher(m_mainForm.get()));
    m_mainForm->show();
    WindowDestroyedWatcher destroyed([this] {
        m_windowLost = true;
        QCoreApplication::exit(1);
    });
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        destroyed.Watch(m_mainForm->winId());
        m_app->installNativeEventFilter(&destroyed);
    }
    const int code = QApplication::exec();
    m_app->removeNativeEventFilter(&destroyed);
    m_mainForm.reset();
    return code;
}

void TApplication::Terminate()
{
    m_terminated = true;
    // A new instance may be waiting for our touch surfaces' ports.
    if (m_touch) {
        m_touch->Close();
    }
    QCoreApplication::exit(0);
}

void TApplication::BringToFront()
{
    if (m_mainForm) {
        m_mainForm->raise();
        m_mainForm->activateWindow();
    }
}

void TApplication::ReportStartupFailure(std::string_view message)
{
    ReportError(message);
}

} // namespace vcl
