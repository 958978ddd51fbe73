// A second program for the end-to-end tests: a small window that starts a real drag (XDND) with
// the data named on its command line as soon as it is pressed, so that the tests can drop text, a
// file's address or a picture onto the program from outside, with the real pointer. It tells on
// its standard output when a drag starts and how it ended, one line each.
//
//   dnd_source --text TEXT | --url FILE | --image PICTURE

#include <QApplication>
#include <QDrag>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <utility>

namespace {

// One line on standard output, at once: the tests wait for it.
void Say(const char* line, const char* detail = "")
{
    std::printf("%s%s\n", line, detail);
    std::fflush(stdout);
}

class Source : public QWidget {
public:
    Source(QString kind, QString value) : m_kind(std::move(kind)), m_value(std::move(value))
    {
        setWindowTitle(QStringLiteral("dnd_source"));
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter(this).fillRect(rect(), Qt::darkCyan);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        auto* data = new QMimeData;
        if (m_kind == QLatin1String("--text")) {
            data->setText(m_value);
        } else if (m_kind == QLatin1String("--url")) {
            data->setUrls({QUrl::fromLocalFile(m_value)});
        } else {
            data->setImageData(QImage(m_value));
        }
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        Say("drag started");
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        const char* how = done == Qt::CopyAction     ? "copy"
                          : done == Qt::IgnoreAction ? "ignore"
                                                     : "other";
        Say("drag ended: ", how);
    }

private:
    QString m_kind;
    QString m_value;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QStringList kinds{QStringLiteral("--text"), QStringLiteral("--url"),
                            QStringLiteral("--image")};
    if (args.size() != 3 || !kinds.contains(args.at(1))) {
        std::fputs("usage: dnd_source --text TEXT | --url FILE | --image PICTURE\n", stderr);
        return 2;
    }
    if (args.at(1) == QLatin1String("--image") && QImage(args.at(2)).isNull()) {
        std::fprintf(stderr, "dnd_source: cannot read the picture %s\n", qPrintable(args.at(2)));
        return 2;
    }
    Source source(args.at(1), args.at(2));
    // Top left of the screen, well away from the program under test, which is centred.
    source.setGeometry(20, 40, 160, 100);
    source.show();
    return QApplication::exec();
}
