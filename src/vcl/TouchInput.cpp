#include "vcl/TouchInput.h"

#include "vcl/ReportError.h"

#include <QGenericPluginFactory>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vcl {

namespace {

constexpr const char* Variable = "QT_QPA_GENERIC_PLUGINS";
constexpr const char* TuioKey = "tuiotouch";
constexpr int RetryIntervalMs = 100;
// Long enough for the instance that started this one to go after it said it is ready; a port that
// stays taken longer is someone else's.
constexpr int Tries = 300;

QString keyOf(const QString& plugin)
{
    return plugin.section(QLatin1Char(':'), 0, 0).trimmed();
}

// The UDP port a TUIO entry listens on: its "udp=N" option, else TUIO's own 3333.
quint16 portOf(const QString& plugin)
{
    const QStringList options = plugin.split(QLatin1Char(':')).mid(1);
    for (const QString& option : options) {
        if (option.startsWith(QLatin1String("udp="))) {
            bool ok = false;
            const uint port = option.mid(4).toUInt(&ok);
            if (ok && port > 0 && port < 65536) {
                return static_cast<quint16>(port);
            }
        }
    }
    return 3333;
}

// Whether nobody holds `port`: a UDP socket of our own may bind it (on every address, IPv4 and
// IPv6 alike, as Qt's TUIO input binds it).
bool portFree(quint16 port)
{
    const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return true; // no IPv6 here: let Qt try, and say why if it fails
    }
    int no = 0;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    any.sin6_port = htons(port);
    const bool free =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0 || errno != EADDRINUSE;
    ::close(fd);
    return free;
}

} // namespace

std::unique_ptr<TTouchInput> TTouchInput::TakeOver()
{
    const QByteArray environment = qgetenv(Variable);
    QStringList ours;
    QStringList qts;
    for (const QByteArray& entry : environment.split(',')) {
        const QString plugin = QString::fromLocal8Bit(entry).trimmed();
        if (plugin.isEmpty()) {
            continue;
        }
        (keyOf(plugin).compare(QLatin1String(TuioKey), Qt::CaseInsensitive) == 0 ? ours : qts)
            << plugin;
    }
    if (ours.isEmpty()) {
        return nullptr;
    }
    if (qts.isEmpty()) {
        ::unsetenv(Variable);
    } else {
        ::setenv(Variable, qts.join(QLatin1Char(',')).toLocal8Bit().constData(), 1);
    }
    return std::make_unique<TTouchInput>(ours, environment);
}

TTouchInput::TTouchInput(QStringList plugins, QByteArray environment)
    : m_waiting(std::move(plugins)), m_environment(std::move(environment))
{}

TTouchInput::~TTouchInput() = default;

void TTouchInput::Restore()
{
    ::setenv(Variable, m_environment.constData(), 1);
}

void TTouchInput::Open()
{
    m_triesLeft = Tries;
    TryOpen();
}

void TTouchInput::TryOpen()
{
    if (m_closed) {
        return;
    }
    QStringList still;
    for (const QString& plugin : std::as_const(m_waiting)) {
        if (!portFree(portOf(plugin)) && m_triesLeft > 1) {
            still << plugin;
            continue;
        }
        const qsizetype colon = plugin.indexOf(QLatin1Char(':'));
        QObject* input = QGenericPluginFactory::create(
            keyOf(plugin), colon < 0 ? QString() : plugin.mid(colon + 1));
        if (input) {
            m_open.emplace_back(input);
        } else {
            ReportError("no touch input over TUIO: Qt's plugin \"" + keyOf(plugin).toStdString() +
                        "\" is not installed");
        }
    }
    m_waiting = still;
    if (!m_waiting.isEmpty() && --m_triesLeft > 0) {
        QTimer::singleShot(RetryIntervalMs, this, [this] { TryOpen(); });
    }
}

void TTouchInput::Close()
{
    m_closed = true;
    m_open.clear();
}

} // namespace vcl
