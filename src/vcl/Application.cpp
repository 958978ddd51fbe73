#include "vcl/Application.h"

#include "vcl/Accessible.h"
#include "vcl/Font.h"
#include "vcl/ReportError.h"
#include "vcl/WinExec.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <cstdlib>
#include <cstring>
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

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Whether the X server DISPLAY names takes a connection. Qt ends the process with abort() when it
// cannot connect, so this is asked first.
bool xServerAnswers()
{
    if (environment("DISPLAY").empty()) {
        return false;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool up = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return up;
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
        if (xServerAnswers()) {
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            return TStartupProblem::None;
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
    // Only a choice of displays alone is checked: offscreen, VNC or a framebuffer need none.
    bool onlyDisplays = true;
    bool oneAnswers = false;
    for (const QString& name : chosen) {
        if (name == QLatin1String("xcb")) {
            oneAnswers = oneAnswers || xServerAnswers();
        } else if (name.startsWith(QLatin1String("wayland"))) {
            oneAnswers = oneAnswers || waylandCompositorAnswers();
        } else {
            onlyDisplays = false;
        }
    }
    return onlyDisplays && !oneAnswers ? TStartupProblem::NoDisplay : TStartupProblem::None;
}

} // namespace

TApplication::TApplication(int& argc, char** argv, std::string_view readyVariable)
    : m_readyVariable(readyVariable)
{
    Application = this;
    AdoptReadinessChannel(m_readyVariable);
    m_startupProblem = choosePlatform(argc, argv);
    if (m_startupProblem != TStartupProblem::None) {
        return;
    }
    m_app = std::make_unique<QApplication>(argc, argv);
    InstallAccessibleInterfaces();
    SetExeName(QCoreApplication::applicationFilePath());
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
    const int code = QApplication::exec();
    m_mainForm.reset();
    return code;
}

void TApplication::Terminate()
{
    m_terminated = true;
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
