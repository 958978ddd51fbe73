#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// Touch surfaces that reach the program over the network (TUIO, as whiteboards' trackers send it).
namespace vcl {

// Qt opens such an input once at start and gives up at once when its UDP port is taken, which it
// is while the instance that started this one still runs: every second restart would lose touch.
// So the program opens them itself: it takes them out of Qt's hands before the application object
// is built (TakeOver), opens each once its port is free, trying again for a while (Open), and lets
// them go when it hands over to a new instance (Close), so that one may take them. The environment
// keeps naming them, so every instance started from this one does the same.
class TTouchInput : public QObject {
public:
    // Takes the TUIO entries out of QT_QPA_GENERIC_PLUGINS (an entry given as a -plugin argument
    // stays Qt's); call before the application object is built, and Restore after.
    static std::unique_ptr<TTouchInput> TakeOver();
    // Puts QT_QPA_GENERIC_PLUGINS back as it was.
    void Restore();
    // Opens each surface whose port is free now, and tries the others again every 0.1 s for 30 s;
    // then lets Qt try once more and say why it fails.
    void Open();
    // Lets every surface go.
    void Close();

    ~TTouchInput() override;
    TTouchInput(const TTouchInput&) = delete;
    TTouchInput& operator=(const TTouchInput&) = delete;

    TTouchInput(QStringList plugins, QByteArray environment);

private:
    void TryOpen();

    QStringList m_waiting; // "tuiotouch[:options]" not opened yet
    std::vector<std::unique_ptr<QObject>> m_open;
    QByteArray m_environment;
    int m_triesLeft = 0;
    bool m_closed = false;
};

} // namespace vcl
