// The window on a fine screen (QT_SCALE_FACTOR=2, offscreen): the same layout in window pixels,
// twice the device pixels, and pictures with detail at the device's own resolution.
#include "WindowFixture.h"
#include "board/Layout.h"
#include "board/Rules.h"
#include "vcl/Bitmap.h"
#include "vcl/Picture.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace layout = board::layout;
Q_DECLARE_METATYPE(const layout::Picture*)

namespace {

QImage rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// How much detail an image holds at its finest level: the mean difference, per pixel and colour
// channel, between each 2 × 2 block and the block's average. Zero for anything enlarged from half
// the resolution with its pixels doubled; only the blocks `inside` (device pixels) keeps count.
double sharpness(const QImage& image, const QRegion& inside)
{
    const QImage img = rgb(image);
    double sum = 0;
    long pixels = 0;
    for (int y = 0; y + 1 < img.height(); y += 2) {
        for (int x = 0; x + 1 < img.width(); x += 2) {
            if (!inside.contains(QRect(x, y, 2, 2))) {
                continue;
            }
            const QRgb p[4] = {img.pixel(x, y), img.pixel(x + 1, y), img.pixel(x, y + 1),
                               img.pixel(x + 1, y + 1)};
            for (const int shift : {16, 8, 0}) {
                const auto channel = [shift](QRgb q) { return int(q >> shift & 0xff); };
                const double mean =
                    (channel(p[0]) + channel(p[1]) + channel(p[2]) + channel(p[3])) / 4.0;
                for (const QRgb q : p) {
                    sum += std::abs(channel(q) - mean);
                }
            }
            pixels += 4;
        }
    }
    return pixels ? sum / (3.0 * static_cast<double>(pixels)) : 0.0;
}

// The mean difference per pixel and colour channel of two images over the pixels `inside`.
double difference(const QImage& a, const QImage& b, const QRegion& inside)
{
    const QImage one = rgb(a);
    const QImage two = rgb(b);
    double sum = 0;
    long pixels = 0;
    for (const QRect& r : inside) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = one.pixel(x, y);
                const QRgb q = two.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                       std::abs(qBlue(p) - qBlue(q));
                ++pixels;
            }
        }
    }
    return pixels ? sum / (3.0 * static_cast<double>(pixels)) : 0.0;
}

// A picture as the window shows it at device pixel ratio 2, drawn by a plain painter from the
// picture painted at `scale`: its pixels stretched nearest-neighbour to twice the place's size, at
// twice its position; with the frame drawn into them first where asked.
QImage shownAtTwo(const layout::Picture& picture, QSize windowDevice, int scale, bool withFrame)
{
    vcl::LoadedPicture loaded = vcl::LoadPicture(picture.resource, picture.what, scale);
    if (!loaded.picture || loaded.picture->Scale() != scale) {
        return {};
    }
    vcl::TBitmap pixels(loaded.picture->Pixels(), scale);
    if (withFrame) {
        DrawFrame(pixels.Canvas());
    }
    QImage window(windowDevice, QImage::Format_RGB32);
    window.fill(Qt::white);
    QPainter painter(&window);
    const layout::Rect& place = picture.place;
    QImage stretched = pixels.Pixels().scaled(2 * place.width, 2 * place.height,
                                              Qt::IgnoreAspectRatio, Qt::FastTransformation);
    stretched.setDevicePixelRatio(1);
    painter.drawImage(QPoint(2 * place.left, 2 * place.top), stretched);
    return window;
}

} // namespace

class ScaleTest : public WindowFixture {
    Q_OBJECT

    // The device pixels of the window's logical rectangle `r`, less every control over it.
    QRegion pictureOnly(const QRect& r) const
    {
        QRegion area(QRect(2 * r.left(), 2 * r.top(), 2 * r.width(), 2 * r.height()));
        for (const QWidget* child : form->findChildren<QWidget*>()) {
            if (child->isVisible() && child->parentWidget() == form) {
                const QRect g = child->geometry();
                area -= QRect(2 * g.left(), 2 * g.top(), 2 * g.width(), 2 * g.height());
            }
        }
        return area;
    }

private slots:
    void init() { OpenWindow(); }

    void layoutStaysInWindowPixelsAtTwiceTheDevicePixels()
    {
        QCOMPARE(form->devicePixelRatio(), 2.0);
        QCOMPARE(form->size(), QSize(layout::ClientSize.width, layout::ClientSize.height));
        const QPixmap grab = form->grab();
        QCOMPARE(grab.size(), QSize(2590, 1118));
        // Each picture keeps its size in window pixels, holding twice as many a side.
        for (const auto& [image, place, pixels] :
             {std::tuple{form->Image1, layout::Shelf.place, layout::Shelf.pixels},
              std::tuple{form->Image2, layout::Wall.place, layout::Wall.pixels},
              std::tuple{form->Image3, layout::TableTop.place, layout::TableTop.pixels}}) {
            QCOMPARE(image->Picture()->Size(), QSize(pixels.width, pixels.height));
            QCOMPARE(image->Picture()->PixelSize(), QSize(2 * pixels.width, 2 * pixels.height));
            QCOMPARE(image->BoundsRect().topLeft(), QPoint(place.left, place.top));
        }
        QCOMPARE(strip(1)->geometry(),
                 QRect(board::Catalogue[0].homeLeft, board::Catalogue[0].homeTop, board::StubWidth,
                       board::info(board::Catalogue[0].kind).height));
    }

    // What the window shows, against the same area drawn from the painter's 2× picture (what a
    // sharp window shows) and from the 1× picture enlarged (what a blurred one shows): its detail
    // at the device's resolution scores at least half of the sharp one's, and it is the 2× picture
    // it shows, far closer to the sharp drawing than to the blurred one. (The score alone cannot
    // tell an enlarged table top from a sharp one: stretched unevenly, the 1× wood keeps detail at
    // odd device pixels too.)
    void picturesAndFrameAreSharp_data()
    {
        QTest::addColumn<const layout::Picture*>("picture");
        QTest::addColumn<bool>("withFrame");
        QTest::addColumn<QRect>("area"); // window pixels, clear of the other pictures
        QTest::newRow("table top") << &layout::TableTop << false << QRect(0, 0, 848, 559);
        QTest::newRow("frame") << &layout::TableTop << true << QRect(70, 30, 730, 510);
        QTest::newRow("wall") << &layout::Wall << false << QRect(937, 0, 207, 275);
        QTest::newRow("shelf") << &layout::Shelf << false << QRect(952, 275, 324, 281);
    }
    void picturesAndFrameAreSharp()
    {
        QFETCH(const layout::Picture*, picture);
        QFETCH(bool, withFrame);
        QFETCH(QRect, area);
        if (withFrame) {
            QTest::mouseClick(form->Button4, Qt::LeftButton);
        }
        const QImage shown = form->grab().toImage();
        const QRegion inside = pictureOnly(area);
        const QImage sharpImage = shownAtTwo(*picture, shown.size(), 2, withFrame);
        const QImage blurredImage = shownAtTwo(*picture, shown.size(), 1, withFrame);
        const double window = sharpness(shown, inside);
        const double sharp = sharpness(sharpImage, inside);
        const double toSharp = difference(shown, sharpImage, inside);
        const double toBlurred = difference(shown, blurredImage, inside);
        qInfo("sharpness: window %.3f, the 2x picture %.3f, the 1x %.3f; window's distance to "
              "them %.3f and %.3f",
              window, sharp, sharpness(blurredImage, inside), toSharp, toBlurred);
        QVERIFY(window >= 0.5 * sharp);
        QVERIFY(toSharp < 0.25 * toBlurred);
    }
};

int main(int argc, char* argv[])
{
    vcl::TApplication application(argc, argv, "TEILOMAT_READY_FD");
    vcl::Application->Initialize();
    ScaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "scale_test.moc"
