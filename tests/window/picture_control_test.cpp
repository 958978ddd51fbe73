// Picture controls on a form, offscreen: scaled once and reused, painted alike whole or in parts,
// and failures that are reported, never fatal.
#include "vcl/Application.h"
#include "vcl/Bitmap.h"
#include "vcl/Components.h"
#include "vcl/Form.h"
#include "vcl/Image.h"
#include "vcl/JpegImage.h"
#include "vcl/Panel.h"

#include <QFile>
#include <QTemporaryFile>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

namespace {

QByteArray resourceBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects what is written to stderr while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    QString text()
    {
        restore();
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

private:
    void restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

class BrokenForm : public vcl::TForm {
public:
    BrokenForm() { FailCreate("cannot read picture wall: not a JPEG file"); }
};

} // namespace

class PictureControlTest : public QObject {
    Q_OBJECT

private slots:
    void repaintReusesTheScaledPictureUntilSizeOrPixelsChange()
    {
        vcl::TForm form;
        form.resize(600, 400);
        auto* image = new vcl::TImage(&form);
        auto loaded = vcl::LoadBmp(resourceBytes(":/tabletop.bmp"), "table top");
        QVERIFY(loaded.picture);
        image->SetPicture(std::move(loaded.picture));
        image->SetBounds(0, 0, 500, 300);
        image->SetStretch(true);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        form.repaint();
        const qint64 first = image->ScaledPixels().cacheKey();
        QCOMPARE(image->ScaledPixels().size(), QSize(500, 300));
        form.repaint();
        form.repaint(QRect(10, 10, 50, 50));
        QCOMPARE(image->ScaledPixels().cacheKey(), first);

        image->SetHeight(350);
        form.repaint();
        QCOMPARE(image->ScaledPixels().size(), QSize(500, 350));
        const qint64 resized = image->ScaledPixels().cacheKey();
        QVERIFY(resized != first);

        image->Canvas().MoveTo(0, 0);
        image->Canvas().LineTo(100, 0);
        QVERIFY(form.grab().isNull() == false); // paints
        QVERIFY(image->ScaledPixels().cacheKey() != resized);
        QCOMPARE(image->ScaledPixels().pixel(0, 0), qRgb(0, 0, 0));
    }

    // A picture prepared on a worker while the window is on its way draws exactly what one made at
    // the first paint draws; replacing or dropping the picture meanwhile waits for the worker
    // (the sanitizer build sees any read of a picture already gone).
    void aPreparedPictureDrawsWhatAPaintedOneDraws()
    {
        vcl::TForm form;
        form.resize(600, 400);
        auto* prepared = new vcl::TImage(&form);
        auto* plain = new vcl::TImage(&form);
        for (auto* image : {prepared, plain}) {
            auto loaded =
                vcl::LoadJpeg(resourceBytes(":/wall.jpg"), "wall", vcl::PixelDepth::TrueColour);
            QVERIFY(loaded.picture);
            image->SetPicture(std::move(loaded.picture));
            image->SetBounds(0, 0, 333, 222);
            image->SetStretch(true);
        }
        plain->SetLeft(300);
        prepared->Prepare(1.0);
        QVERIFY(!form.grab().isNull());
        QVERIFY(!prepared->ScaledPixels().isNull());
        QCOMPARE(prepared->ScaledPixels(), plain->ScaledPixels());

        prepared->Prepare(1.0);
        prepared->SetPicture(vcl::LoadBmp(resourceBytes(":/tabletop.bmp"), "table top").picture);
        prepared->Prepare(1.0);
        delete prepared;
        QVERIFY(!form.grab().isNull());
    }

    // Strips over the pictures cut the window's paint region into many rectangles, each painted
    // on its own: a partial repaint must draw there exactly what a whole paint draws. (The stretch
    // here is a whole 4 x 2, where Qt's nearest-neighbour mapping has no rounding of its own.)
    void repaintOfManyRectanglesDrawsWhatAWholePaintDraws()
    {
        vcl::TForm form;
        form.resize(600, 400);
        QImage noise(100, 100, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x) {
                noise.setPixel(x, y, qRgb(x * 2, y * 2, (x * 7 + y * 13) & 0xff));
            }
        }
        auto* table = new vcl::TImage(&form);
        table->SetPicture(std::make_unique<vcl::TBitmap>(noise));
        table->SetBounds(0, -4, 400, 200);
        table->SetStretch(true);
        auto* shelf = new vcl::TImage(&form);
        shelf->SetPicture(
            vcl::LoadJpeg(resourceBytes(":/shelf.jpg"), "shelf", vcl::PixelDepth::TrueColour)
                .picture);
        shelf->SetBounds(250, 100, 324, 281);
        for (const QRect& at :
             {QRect(40, 50, 33, 40), QRect(220, 150, 90, 29), QRect(280, 300, 120, 33)}) {
            auto* strip = new vcl::TPanel(&form);
            strip->SetBounds(at.x(), at.y(), at.width(), at.height());
            strip->SetColor(Qt::red);
        }
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QImage whole(form.size(), QImage::Format_RGB32);
        form.render(&whole);
        const QRegion parts = QRegion(20, 30, 200, 90) + QRegion(200, 120, 300, 220) +
                              QRegion(0, 380, 600, 20) + QRegion(290, 20, 30, 30);
        QVERIFY(parts.rectCount() > 1);
        QImage partial(form.size(), QImage::Format_RGB32);
        partial.fill(Qt::magenta);
        form.render(&partial, parts.boundingRect().topLeft(), parts); // drawn where it is
        for (const QRect& r : parts) {
            QCOMPARE(partial.copy(r), whole.copy(r));
        }
        QCOMPARE(partial.pixelColor(250, 10), QColor(Qt::magenta)); // outside: left alone
    }

    // Pixel data that cannot be decoded is said once; the window runs on and shows its own
    // background where the picture would be.
    void undecodablePixelsAreReportedOnceAndLeftOut()
    {
        QByteArray jpeg = resourceBytes(":/wall.jpg");
        QVERIFY(jpeg.size() > 1000);
        jpeg.truncate(jpeg.size() / 2);
        vcl::TForm form;
        form.resize(300, 200);
        form.SetBackground(Qt::white);
        auto loaded = vcl::LoadJpeg(jpeg, "wall", vcl::PixelDepth::TrueColour);
        QVERIFY2(loaded.picture, loaded.error.c_str()); // the header is whole
        auto* image = new vcl::TImage(&form);
        image->SetPicture(std::move(loaded.picture));
        image->SetBounds(0, 0, 300, 200);
        image->SetStretch(true);

        StderrCapture err;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.repaint();
        const QImage shot = form.grab().toImage();
        form.repaint();
        const QString said = err.text();
        QCOMPARE(said.count(QStringLiteral("cannot show picture wall")), 1);
        QVERIFY2(said.contains(QStringLiteral("truncated"), Qt::CaseInsensitive), qPrintable(said));
        QCOMPARE(shot.pixelColor(150, 100), QColor(Qt::white));
    }

    void headerThatCannotBeReadStopsTheStartWithAMessage_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("this is not a picture at all");
        QTest::newRow("cut in the header") << resourceBytes(":/shelf.jpg").left(40);
    }

    void headerThatCannotBeReadStopsTheStartWithAMessage()
    {
        QFETCH(QByteArray, data);
        const vcl::LoadedPicture loaded = vcl::LoadJpeg(data, "shelf", vcl::PixelDepth::TrueColour);
        QVERIFY(!loaded.picture);
        QVERIFY2(loaded.error.starts_with("cannot read picture shelf: "), loaded.error.c_str());
        QVERIFY(loaded.error.size() > 30);
    }

    void aWindowThatCannotBeBuiltIsReportedAndNotShown()
    {
        BrokenForm* form = nullptr;
        StderrCapture err;
        QVERIFY(!vcl::Application->CreateForm(form));
        QCOMPARE(form, nullptr);
        QVERIFY(err.text().contains(QStringLiteral("cannot read picture wall: not a JPEG file")));
        QCOMPARE(vcl::Application->MainForm(), nullptr);
    }

    // A lookup by name hands out a control only as what it is: a plain widget that happens to
    // carry the name is no panel, also where it comes first.
    void componentLookupNeverReturnsAnotherTypeOfTheSameName()
    {
        QWidget owner;
        auto* impostor = new QWidget(&owner);
        impostor->setObjectName(QStringLiteral("Panel7"));
        QCOMPARE(vcl::FindComponent<vcl::TPanel>(owner, "Panel7"), nullptr);
        QCOMPARE(vcl::FindComponent<QWidget>(owner, "Panel7"), impostor);

        auto* panel = new vcl::TPanel(&owner);
        panel->setObjectName(QStringLiteral("Panel7"));
        QCOMPARE(vcl::FindComponent<vcl::TPanel>(owner, "Panel7"), panel);
        QCOMPARE(vcl::FindComponent<vcl::TPanel>(owner, "Panel8"), nullptr);
    }
};

int main(int argc, char* argv[])
{
    vcl::TApplication application(argc, argv, "TEILOMAT_READY_FD");
    vcl::Application->Initialize();
    PictureControlTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "picture_control_test.moc"
