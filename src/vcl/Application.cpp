#include "vcl/Application.h"

#include "vcl/Font.h"
#include "vcl/ReportError.h"
#include "vcl/WinExec.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>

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

} // namespace

TApplication::TApplication(int& argc, char** argv, std::string_view readyVariable)
    : m_readyVariable(readyVariable)
{
    AdoptReadinessChannel(m_readyVariable);
    m_app = std::make_unique<QApplication>(argc, argv);
    SetExeName(QCoreApplication::applicationFilePath());
    Application = this;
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
