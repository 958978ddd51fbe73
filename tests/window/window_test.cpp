// The main window, offscreen: layout, pictures, and every gesture a child makes.
#include "Texts.h"
#include "Unit1.h"
#include "WindowFixture.h"
#include "board/Rules.h"
#include "vcl/Application.h"
#include "vcl/Sleep.h"
#include "vcl/WinExec.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>
#include <csignal>
#include <functional>
#include <memory>

namespace {

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QRect rectOf(const QWidget* w)
{
    return w->geometry();
}

// Records where a widget was each time it was painted.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* watched) { watched->installEventFilter(this); }
    QList<QPoint> positions;
    QList<int> widths;
    std::function<void()> onFirstPaint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            positions << static_cast<QWidget*>(watched)->pos();
            widths << static_cast<QWidget*>(watched)->width();
            if (onFirstPaint) {
                std::exchange(onFirstPaint, nullptr)();
            }
        }
        return false;
    }
};

} // namespace

class WindowTest : public WindowFixture {
    Q_OBJECT

private:
    QImage shot() const { return form->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Presses the left button at `local` on `pressed`, moves through `path` (window coordinates)
    // and releases at the path's end. The moves are queued first: the press does not return
    // until the move loop has seen the release.
    void drag(QWidget* pressed, QPoint local, const QList<QPoint>& path)
    {
        QTimer::singleShot(0, form, [this, path] {
            for (const QPoint& p : path) {
                QTest::mouseMove(form, p);
            }
            QTest::mouseRelease(form, Qt::LeftButton, {}, path.last());
        });
        QTest::mousePress(pressed, Qt::LeftButton, {}, local);
    }

    QWidget* topmostAt(QPoint p) const { return form->childAt(p); }

private slots:
    void init() { OpenWindow(); }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("fontPixels");
        QTest::newRow("Ende") << "Button2" << QRect(1144, 224, 120, 30) << text(Texts::End) << 19;
        QTest::newRow("Werte") << "Button1" << QRect(1144, 178, 120, 30) << "Werte" << 19;
        QTest::newRow("aufräumen") << "Button3" << QRect(1144, 132, 120, 30) << "aufräumen" << 19;
        QTest::newRow("Rahmen") << "Button4" << QRect(1144, 86, 120, 30) << "Rahmen" << 19;
        QTest::newRow("Anleitung") << "Button5" << QRect(1144, 40, 120, 30) << "Anleitung" << 19;
        QTest::newRow("instructions") << "Panel29" << QRect(128, 20, 400, 520) << "" << 11;
        QTest::newRow("text") << "Memo1" << QRect(1, 1, 398, 518) << "" << 16;
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(int, fontPixels);
        auto* w = form->findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), geometry);
        QCOMPARE(w->font().pixelSize(), fontPixels);
        QVERIFY(!w->font().bold());
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            QCOMPARE(button->text(), caption);
            QVERIFY(button->isVisible());
        }
    }

    void windowAndPictures()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Teilomat"));
        QCOMPARE(form->size(), QSize(1295, 559));
        // Centred on the 1920 × 1080 desktop.
        const QPoint offCentre = form->geometry().center() - QRect(0, 0, 1920, 1080).center();
        QVERIFY2(offCentre.manhattanLength() <= 2, "not centred");
        QVERIFY(!form->windowIcon().isNull());
        const std::array<std::tuple<vcl::TImage*, QRect, QSize>, 3> pictures{{
            {form->Image2, {848, 0, 449, 569}, {243, 160}},
            {form->Image1, {952, 275, 324, 281}, {324, 281}},
            {form->Image3, {0, -4, 937, 569}, {725, 160}},
        }};
        for (const auto& [image, bounds, size] : pictures) {
            QCOMPARE(image->BoundsRect(), bounds);
            QVERIFY(image->Picture());
            QCOMPARE(image->Picture()->Size(), size);
            QCOMPARE(image->Picture()->Pixels().size(), size);
        }
        QVERIFY(form->Image2->Stretch());
        QVERIFY(form->Image3->Stretch());
        QVERIFY(!form->Image1->Stretch());
    }

    // Every window pixel over a stretched picture is one of the picture's pixels near the place
    // the stretch maps it to; the table top lies over the wall where they meet.
    void picturesAreStretchedOntoTheWindow()
    {
        const QImage window = shot();
        struct Probe {
            vcl::TImage* image;
            QPoint at;
        };
        const QList<Probe> probes{{form->Image3, {5, 5}},     {form->Image3, {470, 280}},
                                  {form->Image3, {900, 550}}, {form->Image3, {860, 100}},
                                  {form->Image2, {940, 20}},  {form->Image2, {1290, 555}},
                                  {form->Image1, {960, 280}}, {form->Image1, {1270, 550}}};
        for (const Probe& probe : probes) {
            const QImage& pixels = probe.image->Picture()->Pixels();
            const QRect b = probe.image->BoundsRect();
            const int sx = (probe.at.x() - b.left()) * pixels.width() / b.width();
            const int sy = (probe.at.y() - b.top()) * pixels.height() / b.height();
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const QPoint s(std::clamp(sx + dx, 0, pixels.width() - 1),
                                   std::clamp(sy + dy, 0, pixels.height() - 1));
                    found = pixels.pixel(s) == window.pixel(probe.at);
                }
            }
            QVERIFY2(found, qPrintable(QStringLiteral("%1 at (%2,%3)")
                                           .arg(probe.image->objectName())
                                           .arg(probe.at.x())
                                           .arg(probe.at.y())));
        }
    }

    void creationAndStackingOrder()
    {
        QStringList want{"Image2", "Image1", "Image3", "Button2"};
        for (int n = 1; n <= 28; ++n) {
            want << QStringLiteral("Panel%1").arg(n);
        }
        want << "Button1"
             << "Button3"
             << "Button4"
             << "Panel29"
             << "Button5";
        QStringList got;
        for (QObject* child : form->children()) {
            if (!child->objectName().isEmpty()) {
                got << child->objectName();
            }
        }
        QCOMPARE(got, want);
    }

    void tabOrderAndStartFocus()
    {
        QCOMPARE(QApplication::focusWidget(), form->Button2);
        QStringList chain;
        QWidget* w = form->Button2;
        do {
            if (w->focusPolicy() & Qt::TabFocus) {
                chain << w->objectName();
            }
            w = w->nextInFocusChain();
        } while (w != form->Button2);
        QCOMPARE(chain.mid(0, 6),
                 (QStringList{"Button2", "Button1", "Button3", "Button4", "Memo1", "Button5"}));
        for (int n = 1; n <= 28; ++n) {
            QCOMPARE(strip(n)->focusPolicy(), Qt::NoFocus);
        }
    }

    void stripsStandHomeInTheirKindsColours()
    {
        const QImage window = shot();
        for (const board::Strip& row : board::Catalogue) {
            vcl::TPanel* s = strip(row.number);
            const board::KindInfo& kind = board::info(row.kind);
            QCOMPARE(rectOf(s), QRect(row.homeLeft, row.homeTop, 33, kind.height));
            QCOMPARE(s->Caption(), std::string());
            QCOMPARE(s->font().pixelSize(), kind.fontPixels);
            QCOMPARE(s->font().bold(), row.kind == board::StripKind::Whole);
            const QColor face = window.pixelColor(rectOf(s).center());
            switch (row.kind) {
            case board::StripKind::Whole:
                QCOMPARE(face, QColor(0, 255, 0));
                break;
            case board::StripKind::Half:
                QCOMPARE(face, QColor(255, 0, 0));
                break;
            case board::StripKind::Third:
                QCOMPARE(face, form->palette().color(QPalette::Highlight));
                QVERIFY(face.blue() > face.red() && face.blue() > face.green());
                break;
            case board::StripKind::Quarter:
                QCOMPARE(face, QColor(227, 233, 22));
                break;
            }
        }
    }

    void hintOnlyOnTheShelf()
    {
        QCOMPARE(form->Image1->Hint(), QStringLiteral("Rechtsklick zum Zurücklegen!"));
        auto tipAt = [this](QWidget* w, QPoint local) {
            QHelpEvent help(QEvent::ToolTip, local, w->mapToGlobal(local));
            QApplication::sendEvent(w, &help);
            return help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipAt(form, {1100, 530}), form->Image1->Hint()); // bare shelf
        QCOMPARE(tipAt(form, {400, 300}), QString());             // table top
        QCOMPARE(tipAt(form, {1000, 100}), QString());            // wall
        QCOMPARE(tipAt(strip(13), {5, 5}), QString());            // a strip in the shelf
        QCOMPARE(tipAt(form->Button1, {5, 5}), QString());
        QToolTip::hideText();
    }

    void formCreateSettings()
    {
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(form->FormStyle(), vcl::TFormStyle::fsStayOnTop);
        QVERIFY(form->DoubleBuffered());
        QCOMPARE(form->Image1->BoundsRect().topLeft(), QPoint(952, 275));
    }

    void stretchOverBareAreaTakesTheOuterSize()
    {
        form->resize(1600, 800);
        QTRY_COMPARE(form->size(), QSize(1600, 800));
        QTest::mouseMove(form, {1500, 700}); // beyond every picture
        QCOMPARE(form->Image3->BoundsRect(), QRect(0, -4, 937, form->OuterHeight()));
        QCOMPARE(form->Image2->BoundsRect(),
                 QRect(848, 0, form->OuterWidth(), form->OuterHeight()));
    }

    void noStretchOverPicturesOrWhenShrunk()
    {
        QTest::mouseMove(form, {400, 300});
        QTest::mouseMove(form, {1100, 530});
        form->resize(1000, 400);
        QTRY_COMPARE(form->size(), QSize(1000, 400));
        QTest::mouseMove(form, {990, 390});
        QCOMPARE(form->Image3->BoundsRect(), QRect(0, -4, 937, 569));
        QCOMPARE(form->Image2->BoundsRect(), QRect(848, 0, 449, 569));
    }

    void pickUpAndDrag_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("width");
        QTest::newRow("whole") << 1 << 360;
        QTest::newRow("half") << 7 << 180;
        QTest::newRow("third") << 20 << 120;
        QTest::newRow("quarter") << 19 << 90;
    }

    void pickUpAndDrag()
    {
        QFETCH(int, number);
        QFETCH(int, width);
        vcl::TPanel* s = strip(number);
        const QPoint start = s->pos();
        const QPoint pressAt(10, 10);
        const QPoint from = start + pressAt;
        const QPoint to(300, 200);
        drag(s, pressAt, {from + QPoint(-5, 0), (from + to) / 2, to});
        QCOMPARE(s->pos(), start + (to - from));
        QCOMPARE(s->width(), width);
        QCOMPARE(s->height(), board::info(board::findStrip(number)->kind).height);
        QCOMPARE(topmostAt(to), s);

        // Picked up again from the table: still full length, raised again.
        vcl::TPanel* other = strip(number == 1 ? 2 : 1);
        drag(other, {5, 5}, {to});
        QCOMPARE(topmostAt(to), other);
        drag(s, {width - 5, 5}, {QPoint(100, 100)});
        QCOMPARE(s->width(), width);
        QCOMPARE(topmostAt({100, 100}), s);
    }

    // The pointer is held inside the window while a strip moves: a strip dropped "beyond" an edge
    // still has the pressed spot inside the window.
    void dragIsHeldInsideTheWindow()
    {
        vcl::TPanel* s = strip(5);
        const QPoint pressAt(10, 10);
        drag(s, pressAt, {QPoint(-400, 2000)});
        const QPoint spot = s->pos() + pressAt;
        QVERIFY(form->rect().contains(spot));
        QCOMPARE(spot, QPoint(0, form->height() - 1));
    }

    // However a strip is held, even by its outermost pixel, and wherever past a corner it is
    // dragged, enough of it stays in the window to take it again.
    void dragPastACornerLeavesTheStripReachable_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QPoint>("corner"); // -1, 0 or 1 for each axis: past which corner
        QTest::addColumn<QPoint>("grip");   // 0 or 1 for each axis: which corner pixel is held
        const QList<std::pair<const char*, QPoint>> corners = {{"top left", {-1, -1}},
                                                               {"top right", {1, -1}},
                                                               {"bottom left", {-1, 1}},
                                                               {"bottom right", {1, 1}}};
        for (const auto& [cornerName, corner] : corners) {
            for (const auto& [gripName, grip] : corners) {
                const QPoint held((grip.x() + 1) / 2, (grip.y() + 1) / 2);
                QTest::addRow("whole past %s, held at its %s", cornerName, gripName)
                    << 1 << corner << held;
            }
        }
        QTest::newRow("quarter past top left, held at its bottom right")
            << 19 << QPoint(-1, -1) << QPoint(1, 1);
    }

    void dragPastACornerLeavesTheStripReachable()
    {
        QFETCH(int, number);
        QFETCH(QPoint, corner);
        QFETCH(QPoint, grip);
        vcl::TPanel* s = strip(number);
        // Picked up first, so that it has its full length when held by a corner pixel.
        drag(s, {5, 5}, {QPoint(500, 300)});
        const QPoint pressAt(grip.x() * (s->width() - 1), grip.y() * (s->height() - 1));
        const QPoint far(500 + corner.x() * 3000, 300 + corner.y() * 3000);
        drag(s, pressAt, {s->pos() + pressAt + QPoint(1, 1), far});
        const QRect inside = s->geometry() & form->rect();
        QVERIFY2(inside.width() >= std::min(8, s->width()) &&
                     inside.height() >= std::min(8, s->height()),
                 qPrintable(QStringLiteral("only %1 x %2 px of the strip in the window")
                                .arg(inside.width())
                                .arg(inside.height())));
        // And it can be taken there again.
        const QPoint spot = inside.center();
        QCOMPARE(topmostAt(spot), s);
    }

    // Minimised or hidden mid-drag, the window lets the strip go where it is: it must not follow a
    // pointer the child no longer sees it under.
    void hidingTheWindowEndsADrag_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("minimised") << true;
        QTest::newRow("hidden") << false;
    }

    void hidingTheWindowEndsADrag()
    {
        QFETCH(bool, minimise);
        vcl::TPanel* s = strip(5);
        const QPoint pressAt(10, 10);
        const QPoint start = s->pos();
        const QPoint from = start + pressAt;
        QPoint whenHidden;
        QTimer::singleShot(0, form, [&] {
            QTest::mouseMove(form, QPoint(300, 200));
            whenHidden = s->pos();
            if (minimise) {
                form->showMinimized();
            } else {
                form->hide();
            }
            QTest::mouseMove(form, QPoint(600, 400));
            QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(600, 400));
        });
        QTest::mousePress(s, Qt::LeftButton, {}, pressAt);
        QCOMPARE(whenHidden, start + QPoint(300, 200) - from); // it followed until then
        QCOMPARE(s->pos(), whenHidden);
    }

    void glideShowsEveryHop_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("fromTable"); // else right-clicked where it rests at home
        QTest::addColumn<bool>("instructionsShown");
        QTest::addColumn<QList<int>>("hops");
        const QList<int> five{400, 500, 600, 700, 800};
        QTest::newRow("whole 1 from the table") << 1 << true << false << five;
        QTest::newRow("whole 1 at home") << 1 << false << false << five;
        QTest::newRow("strip 3 from the table") << 3 << true << false << QList<int>{500, 700};
        QTest::newRow("strip 3 at home") << 3 << false << false << QList<int>{500, 700};
        QTest::newRow("quarter 19 from the table") << 19 << true << false << five;
        QTest::newRow("half 8 beneath the instructions") << 8 << false << true << five;
    }

    // Every hop is painted at its place on the home row, at the width the strip had: a whole from
    // the table glides 360 wide, a stub at home 33 wide. The strip is not raised: a control above
    // it, such as the instructions, stays above it on the way.
    void glideShowsEveryHop()
    {
        QFETCH(int, number);
        QFETCH(bool, fromTable);
        QFETCH(bool, instructionsShown);
        QFETCH(QList<int>, hops);
        vcl::TPanel* s = strip(number);
        const board::Strip& row = *board::findStrip(number);
        if (fromTable) {
            drag(s, {5, 5}, {QPoint(200, 100)});
        }
        if (instructionsShown) {
            QTest::mouseClick(form->Button5, Qt::LeftButton);
            QCOMPARE(form->Panel29->geometry(), QRect(128, 20, 400, 520));
        }
        const int width = s->width();
        QCOMPARE(width, fromTable ? board::expandedWidth(row.kind) : 33);
        const int stackingBefore = form->children().indexOf(s);
        PaintRecorder painted(s);
        QWidget* onTopAtFirstHop = nullptr;
        painted.onFirstPaint = [&] { onTopAtFirstHop = topmostAt(s->pos() + QPoint(5, 5)); };
        QTest::mousePress(s, Qt::RightButton, {}, {5, 5});
        QList<QPoint> want;
        for (int left : hops) {
            // A hop wholly beneath the instructions (which end at x 527) shows nothing to paint.
            if (!instructionsShown || left + width > 528) {
                want << QPoint(left, row.homeTop);
            }
        }
        QCOMPARE(painted.positions.mid(0, want.size()), want);
        QCOMPARE(painted.widths.mid(0, want.size()), QList<int>(want.size(), width));
        QCOMPARE(s->geometry(), QRect(row.homeLeft, row.homeTop, 33, s->height()));
        QCOMPARE(form->children().indexOf(s), stackingBefore);
        if (instructionsShown) {
            QVERIFY(onTopAtFirstHop && form->Panel29->isAncestorOf(onTopAtFirstHop));
        } else {
            QCOMPARE(onTopAtFirstHop, s);
        }
    }

    // A whole picked up at home Left 1035 reaches 1395, past the client edge at 1295: it is cut off
    // there until it is dragged left.
    void wholePickedUpAtHomeIsClippedAtTheEdge()
    {
        vcl::TPanel* s = strip(2);
        const QPoint grip(5, 5);
        const QPoint at = s->pos() + grip;
        drag(s, grip, {at});
        QCOMPARE(s->geometry(), QRect(1035, 354, 360, 40));
        QImage window = shot();
        QCOMPARE(window.width(), 1295);
        QCOMPARE(window.pixelColor(1294, 374), QColor(0, 255, 0));
        drag(s, grip, {at - QPoint(200, 0)});
        QCOMPARE(s->geometry(), QRect(835, 354, 360, 40));
        window = shot();
        QCOMPARE(window.pixelColor(835 + 358, 374), QColor(0, 255, 0)); // the right end shows now
    }

    // A pause shows every change made before it, not only moves: a caption, a colour.
    void pauseShowsWhatChangedBeforeIt()
    {
        PaintRecorder captioned(strip(5));
        PaintRecorder coloured(strip(6));
        strip(5)->SetCaption("1/2");
        strip(6)->SetColor(vcl::clBlack);
        vcl::Sleep(0);
        QCOMPARE(captioned.positions.size(), 1);
        QCOMPARE(coloured.positions.size(), 1);
    }

    void inputDuringAGlideRunsAfterIt()
    {
        vcl::TPanel* s = strip(8);
        PaintRecorder painted(s);
        QPoint whereWhenClicked;
        connect(form->Button1, &QPushButton::clicked, form, [&] { whereWhenClicked = s->pos(); });
        painted.onFirstPaint = [this] {
            // Queued as the window system would queue a click made while the strip hops.
            const QPoint c = form->Button1->rect().center();
            QCoreApplication::postEvent(form->Button1,
                                        new QMouseEvent(QEvent::MouseButtonPress, c,
                                                        form->Button1->mapToGlobal(c),
                                                        Qt::LeftButton, Qt::LeftButton, {}));
            QCoreApplication::postEvent(form->Button1,
                                        new QMouseEvent(QEvent::MouseButtonRelease, c,
                                                        form->Button1->mapToGlobal(c),
                                                        Qt::LeftButton, Qt::NoButton, {}));
        };
        QTest::mousePress(s, Qt::RightButton, {}, {5, 5});
        QCOMPARE(form->Button1->text(), QStringLiteral("Werte")); // not yet run
        QTRY_COMPARE(form->Button1->text(), QStringLiteral("ohne Werte"));
        QCOMPARE(whereWhenClicked, QPoint(1141, 326)); // home: the glide had ended
    }

    void middleButtonDoesNothing()
    {
        vcl::TPanel* s = strip(10);
        const QRect before = s->geometry();
        QTest::mouseClick(s, Qt::MiddleButton, {}, {5, 5});
        QCOMPARE(s->geometry(), before);
    }

    void valuesFollowTheKindAndToggleBack()
    {
        drag(strip(19), {5, 5}, {QPoint(100, 400)});
        drag(strip(4), {5, 5}, {QPoint(100, 100)});
        QList<QRect> places;
        for (vcl::TPanel* s : form->Strips) {
            places << s->geometry();
        }
        const QObjectList stacking = form->children();

        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->Button1->text(), QStringLiteral("ohne Werte"));
        for (const board::Strip& row : board::Catalogue) {
            const QString want = row.kind == board::StripKind::Whole   ? " 1 "
                                 : row.kind == board::StripKind::Half  ? "1/2"
                                 : row.kind == board::StripKind::Third ? "1/3"
                                                                       : "1/4";
            QCOMPARE(strip(row.number)->Caption(), want.toStdString());
        }
        QCOMPARE(strip(19)->Caption(), std::string("1/4"));
        QCOMPARE(strip(20)->Caption(), std::string("1/3"));

        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->Button1->text(), QStringLiteral("Werte"));
        QList<QRect> after;
        for (vcl::TPanel* s : form->Strips) {
            QCOMPARE(s->Caption(), std::string());
            after << s->geometry();
        }
        QCOMPARE(after, places);
        QCOMPARE(form->children(), stacking);
    }

    void frameIsDrawnIntoTheTableTop()
    {
        const QImage before = form->Image3->Picture()->Pixels().copy();
        vcl::TPanel* s = strip(2);
        drag(s, {5, 5}, {QPoint(60, 200)}); // a whole lying across the frame's left side
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        const QImage once = form->Image3->Picture()->Pixels().copy();
        const QRgb black = qRgb(0, 0, 0);
        for (const QPoint p :
             {QPoint(59, 80), QPoint(61, 80), QPoint(619, 80), QPoint(621, 80), QPoint(340, 80),
              QPoint(200, 150), QPoint(200, 10), QPoint(60, 10)}) {
            QCOMPARE(once.pixel(p), black);
        }
        for (const QPoint p :
             {QPoint(58, 80), QPoint(62, 80), QPoint(339, 80), QPoint(341, 80), QPoint(200, 151),
              QPoint(200, 9), QPoint(200, 80), QPoint(700, 80)}) {
            QCOMPARE(once.pixel(p), before.pixel(p));
        }
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        QCOMPARE(form->Image3->Picture()->Pixels(), once);

        // On screen: the frame's corner where the stretch puts it, the strip still above it.
        const QImage window = shot();
        QCOMPARE(window.pixel(78, 60), black);
        QCOMPARE(window.pixelColor(s->geometry().center()), QColor(0, 255, 0));
        QCOMPARE(topmostAt(s->geometry().center()), s);
    }

    void instructionsShowHideAndMove()
    {
        vcl::TPanel* panel = form->Panel29;
        QVERIFY(panel->isHidden());
        const QStringList lines = form->Memo1->Lines();
        QCOMPARE(lines.size(), 25);
        QCOMPARE(lines.at(4), QStringLiteral("Nimm dir einen grünen Streifen aus dem Regal "));
        QCOMPARE(lines.at(24), QStringLiteral("der Form, das macht Spass."));
        QVERIFY(!form->Memo1->isReadOnly());

        QTest::mouseClick(form->Button5, Qt::LeftButton);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->geometry(), QRect(128, 20, 400, 520));

        drag(strip(6), {5, 5}, {QPoint(450, 300)}); // a strip raised after the panel
        QCOMPARE(topmostAt({450, 300}), strip(6));
        const QPoint pressAt(100, 200);
        const QPoint from = form->Memo1->viewport()->mapTo(form, pressAt);
        drag(form->Memo1->viewport(), pressAt, {from + QPoint(40, 20), from + QPoint(80, 30)});
        QCOMPARE(panel->pos(), QPoint(208, 50));
        QVERIFY(qobject_cast<QWidget*>(topmostAt({450, 300}))->parentWidget() != form ||
                topmostAt({450, 300}) == panel); // the panel is above the strip now

        QTest::mouseClick(form->Memo1->viewport(), Qt::RightButton, {}, pressAt);
        QCOMPARE(panel->pos(), QPoint(208, 50));

        form->Memo1->setFocus();
        QTest::keyClicks(form->Memo1, "X");
        QVERIFY(form->Memo1->toPlainText().contains('X'));

        QTest::mouseClick(form->Button5, Qt::LeftButton);
        QVERIFY(panel->isHidden());
        QTest::mouseClick(form->Button5, Qt::LeftButton);
        QCOMPARE(panel->pos(), QPoint(208, 50));
    }

    // Whatever another program offers, the text box takes only its plain text, cleaned and cut to
    // size, by every way in: the keys, the context menu and a drop.
    void textBoxTakesOnlyPlainText_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("plain text") << "text/plain" << QByteArray("Hallo Welt") << "Hallo Welt";
        QTest::newRow("umlauts") << "text/plain" << QByteArray("grün, süß") << "grün, süß";
        QTest::newRow("rich text only") << "text/html" << QByteArray("<b>fett</b>") << "";
        QTest::newRow("image only") << "image/png" << QByteArray("\x89PNG\r\n\x1a\n", 8) << "";
        QTest::newRow("binary only")
            << "application/octet-stream" << QByteArray("\0\1\2\3", 4) << "";
        QTest::newRow("control characters") << "text/plain"
                                            << QByteArray("a\0b\x07"
                                                          "c\r\nd\re\tf\x1b",
                                                          13)
                                            << "abc\nd\ne\tf";
        QTest::newRow("10 MB of text") << "text/plain" << QByteArray(10 * 1024 * 1024, 'x')
                                       << QString(vcl::TMemo::MaxInsertedChars, QLatin1Char('x'));
    }

    void textBoxTakesOnlyPlainText()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, data);
        QFETCH(QString, inserted);
        QTest::mouseClick(form->Button5, Qt::LeftButton);
        vcl::TMemo* memo = form->Memo1;
        const QString original = memo->toPlainText();
        auto offered = [&] {
            auto* mime = new QMimeData;
            mime->setData(format, data);
            return mime;
        };
        auto added = [&] {
            const QString now = memo->toPlainText();
            return now.size() >= original.size() ? now.size() - original.size() : -1;
        };

        memo->setFocus();
        memo->moveCursor(QTextCursor::Start);
        QApplication::clipboard()->setMimeData(offered());
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo->toPlainText(), inserted + original);
        memo->setPlainText(original);

        // A drop on the first line, as another program's drag would end there.
        std::unique_ptr<QMimeData> dragged(offered());
        QWidget* viewport = memo->viewport();
        const QPointF at(2, 2);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, dragged.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, dragged.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(at, Qt::CopyAction, dragged.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        QCOMPARE(added(), inserted.size());
        QVERIFY(memo->toPlainText().contains(inserted));
        QCOMPARE(form->Panel29->geometry(), QRect(128, 20, 400, 520));
    }

    // The whole text never grows past its limit: a paste takes what still fits, typing stops, and
    // what is deleted or replaced makes room again.
    void textBoxStopsAtItsTotalLimit()
    {
        QTest::mouseClick(form->Button5, Qt::LeftButton);
        vcl::TMemo* memo = form->Memo1;
        constexpr qsizetype Limit = vcl::TMemo::MaxTotalChars;
        memo->setPlainText(QString(Limit - 10, QLatin1Char('a')));
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(QString(100, QLatin1Char('b')));
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo->toPlainText().size(), Limit);
        QVERIFY(memo->toPlainText().endsWith(QString(10, QLatin1Char('b'))));
        // Full: neither a paste, a typed letter nor Enter adds anything.
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(memo, QStringLiteral("xyz"));
        QTest::keyClick(memo, Qt::Key_Return);
        QCOMPARE(memo->toPlainText().size(), Limit);
        // Deleting makes room for as much as was deleted.
        QTest::keyClick(memo, Qt::Key_Backspace);
        QTest::keyClick(memo, Qt::Key_Backspace);
        QTest::keyClicks(memo, QStringLiteral("xyz"));
        QCOMPARE(memo->toPlainText().size(), Limit);
        QVERIFY(memo->toPlainText().endsWith(QStringLiteral("xy")));
        // A selection replaced counts as room.
        QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo->toPlainText(), QString(100, QLatin1Char('b')));
    }

    // Children double-click out of habit: every press of a double or triple click moves the panel
    // like a single one, and none selects a word.
    void doubleAndTripleClicksOnTheTextMoveThePanel()
    {
        QTest::mouseClick(form->Button5, Qt::LeftButton);
        QWidget* viewport = form->Memo1->viewport();
        const QPoint at(100, 200);
        for (int press = 1; press <= 3; ++press) {
            const QPoint from = viewport->mapTo(form, at);
            drag(viewport, at, {from + QPoint(10, 5)});
            if (press == 2) {
                // The window system follows the second press with a double click, once the press
                // has been handled: here, after the move loop has seen the release.
                QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at),
                                  QPointF(viewport->mapToGlobal(at)), Qt::LeftButton, Qt::NoButton,
                                  {});
                QApplication::sendEvent(viewport, &twice);
            }
        }
        QCOMPARE(form->Panel29->pos(), QPoint(128 + 30, 20 + 15));
        QVERIFY(!form->Memo1->textCursor().hasSelection());
    }

    // Writes an executable script at `path`.
    static void writeScript(const QString& path, const QByteArray& script, bool executable = true)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(script);
        f.close();
        f.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                    : QFile::ReadOwner | QFile::WriteOwner);
    }

    // A restart whose new instance fails leaves this one running, and says why at once.
    void failedRestartKeepsTheWindow_data()
    {
        QTest::addColumn<QByteArray>("script"); // empty: no such file
        QTest::addColumn<bool>("executable");
        QTest::newRow("missing file") << QByteArray() << true;
        QTest::newRow("not executable") << QByteArray("#!/bin/sh\nexit 0\n") << false;
        QTest::newRow("dies before ready") << QByteArray("#!/bin/sh\nexit 3\n") << true;
        // The helper keeps the readiness channel open: only the instance's own end tells.
        QTest::newRow("dies leaving a helper")
            << QByteArray("#!/bin/sh\nsleep 30 &\nexit 0\n") << true;
        QTest::newRow("gives up the channel")
            << QByteArray("#!/bin/sh\neval \"exec $TEILOMAT_READY_FD>&-\"\nexec sleep 30\n")
            << true;
    }

    void failedRestartKeepsTheWindow()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, executable);
        QTemporaryDir dir;
        const QString path = dir.filePath("no such teilomat");
        if (!script.isEmpty()) {
            writeScript(path, script, executable);
        }
        vcl::Application->SetExeName(path);
        drag(strip(1), {5, 5}, {QPoint(200, 200)});
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QTRY_VERIFY(!vcl::StartPending(*form));
        QVERIFY2(clock.elapsed() < 900, "a failed start was not seen at once");
        QVERIFY(!vcl::Application->Terminated());
        QVERIFY(form->isVisible());
        // It works on: strips still move.
        QTest::mousePress(strip(1), Qt::RightButton, {}, {5, 5});
        QCOMPARE(strip(1)->pos(), QPoint(1000, 354));
    }

    // A new instance that never becomes ready is waited for with the window working, is not
    // started twice, and goes when this window goes.
    void pendingRestartIsEndedWithTheWindow()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("teilomat");
        writeScript(path, "#!/bin/sh\necho $$ >> \"$0.starts\"\nexec sleep 60\n");
        vcl::Application->SetExeName(path);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QVERIFY2(clock.elapsed() < 2000, "the click held the window too long");
        QVERIFY(vcl::StartPending(*form));
        QTest::mousePress(strip(2), Qt::RightButton, {}, {5, 5}); // the window works meanwhile
        QCOMPARE(strip(2)->pos(), QPoint(1035, 354));
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QFile starts(path + ".starts");
        QTRY_VERIFY(starts.exists());
        QVERIFY(starts.open(QIODevice::ReadOnly));
        const QList<QByteArray> pids = starts.readAll().trimmed().split('\n');
        QCOMPARE(pids.size(), 1); // the second click started nothing
        const pid_t pid = pids.front().toInt();
        QVERIFY(pid > 0 && ::kill(pid, 0) == 0);

        QVERIFY(vcl::Application->CreateForm(Form1)); // the old window goes
        form = Form1;
        QVERIFY(::kill(pid, 0) != 0);
        QVERIFY(!vcl::Application->Terminated());
    }

    // Runs last: a restart that succeeds ends this instance's event loop. This one is slow to come
    // up; meanwhile the window works and a second click starts nothing more.
    void restartWaitsForASlowNewInstanceThenEnds()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a 'quoted' \"teilomat\" here");
        writeScript(path, "#!/bin/sh\necho $$ >> \"$0.starts\"\nsleep 2\n"
                          "printf R > /proc/self/fd/\"$TEILOMAT_READY_FD\"\n");
        vcl::Application->SetExeName(path);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QVERIFY(vcl::StartPending(*form));
        QVERIFY(!vcl::Application->Terminated());
        QTest::mouseClick(form->Button5, Qt::LeftButton);
        QVERIFY(form->Panel29->isVisible());
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(vcl::Application->Terminated(), 15000);
        QFile starts(path + ".starts");
        QVERIFY(starts.open(QIODevice::ReadOnly));
        QCOMPARE(starts.readAll().trimmed().split('\n').size(), 1);
    }
};

int main(int argc, char* argv[])
{
    vcl::TApplication application(argc, argv, "TEILOMAT_READY_FD");
    vcl::Application->Initialize();
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
