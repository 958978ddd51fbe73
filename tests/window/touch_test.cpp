// Fingers and pens on the window, offscreen, through Qt's own input path: touch events as a touch
// screen reports them and tablet events as a pen tablet does, which Qt turns into left-button mouse
// events. A finger or pen does what the left button does; held still, it sends a strip home.
#include "Texts.h"
#include "Unit1.h"
#include "WindowFixture.h"
#include "board/Rules.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QStyleHints>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>
#include <vector>

namespace {

enum class Device { Mouse, Finger, Pen };

// What a contact does, at a time after it pressed: moves (window coordinates, relative to where it
// pressed), lifts there, or lets the test look at the window.
struct Step {
    enum Kind { Move, Lift, Look } kind;
    int atMs; // after the press
    QPoint by;
};

// Records where a widget was each time it was painted.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* watched) { watched->installEventFilter(this); }
    QList<QPoint> positions;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            positions << static_cast<QWidget*>(watched)->pos();
        }
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Device)
Q_DECLARE_METATYPE(QList<Step>)

class TouchTest : public WindowFixture {
    Q_OBJECT

private:
    QPointingDevice* finger = QTest::createTouchDevice();
    QPointingDevice* pen = nullptr;
    ulong penTime = 0;
    int defaultInterval = 0;
    int defaultDistance = 0;

    // Delivers one event of `device` at `at` (window coordinates) through the platform's input
    // queue, as the window system would: down or not. A press that begins a drag returns only
    // once the drag has ended.
    void contact(Device device, QPoint at, bool down, bool wasDown)
    {
        switch (device) {
        case Device::Mouse:
            if (down && !wasDown) {
                QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, at);
            } else if (down) {
                QTest::mouseMove(form->windowHandle(), at);
            } else {
                QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, at);
            }
            break;
        case Device::Finger: {
            auto touch = QTest::touchEvent(form->windowHandle(), finger);
            if (down && !wasDown) {
                touch.press(7, at);
            } else if (down) {
                touch.move(7, at);
            } else {
                touch.release(7, at);
            }
            break;
        }
        case Device::Pen:
            QWindowSystemInterface::handleTabletEvent(
                form->windowHandle(), ++penTime, pen, at, form->mapToGlobal(QPointF(at)),
                down ? Qt::LeftButton : Qt::NoButton, down ? 0.5 : 0.0, 0, 0, 0, 0, 0);
            QWindowSystemInterface::flushWindowSystemEvents();
            break;
        }
    }

    // Presses with `device` at `from` and plays `steps` at their times, while the press is
    // handled (the mouse's and a pen's drag holds the program until the release) or after it (a
    // finger's does not); a contact still down once they are played, or once `until` holds, is
    // lifted at its last place. `look` is called at each Look step.
    void gesture(Device device, QPoint from, const QList<Step>& steps,
                 const std::function<void()>& look = {}, const std::function<bool()>& until = {})
    {
        auto at = std::make_shared<QPoint>(from);
        auto down = std::make_shared<bool>(true);
        auto played = std::make_shared<qsizetype>(0);
        std::vector<std::unique_ptr<QTimer>> timers;
        int lastMs = 0;
        for (const Step& step : steps) {
            auto& timer = timers.emplace_back(std::make_unique<QTimer>());
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            lastMs = std::max(lastMs, step.atMs);
            connect(timer.get(), &QTimer::timeout, form, [=, this] {
                ++*played;
                if (!*down) {
                    return;
                }
                if (step.kind == Step::Look) {
                    if (look) {
                        look();
                    }
                    return;
                }
                *at = from + step.by;
                *down = step.kind == Step::Move;
                contact(device, *at, *down, true);
            });
            timer->start(step.atMs);
        }
        contact(device, from, true, false);
        QTRY_VERIFY_WITH_TIMEOUT(!*down || *played == steps.size() || (until && until()),
                                 lastMs + 10000);
        if (*down) {
            *down = false;
            contact(device, *at, false, true);
        }
    }

    // The colour a strip's face has at rest.
    QColor faceColour(int number) const
    {
        return strip(number)->grab().toImage().pixelColor(strip(number)->width() - 3, 3);
    }

    QColor kindColour(int number) const
    {
        return strip(number)->Color().ToQColor(strip(number)->palette());
    }

    int interval() const { return QGuiApplication::styleHints()->mousePressAndHoldInterval(); }
    int distance() const { return QGuiApplication::styleHints()->startDragDistance(); }

private slots:
    void initTestCase()
    {
        // The X11 platform leaves it to Qt to make mouse events of a pen; offscreen says it
        // makes them itself unless told otherwise.
        QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(false);
        pen = new QPointingDevice(
            QStringLiteral("test pen"), 4242, QInputDevice::DeviceType::Stylus,
            QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3, {},
            QPointingDeviceUniqueId::fromNumericId(4242), this);
        QWindowSystemInterface::registerInputDevice(pen);
        defaultInterval = interval();
        defaultDistance = distance();
        QVERIFY(defaultInterval > 0);
        QVERIFY(defaultDistance > 0);
    }

    void init() { OpenWindow(); }

    void cleanup()
    {
        QGuiApplication::styleHints()->setMousePressAndHoldInterval(defaultInterval);
        QGuiApplication::styleHints()->setStartDragDistance(defaultDistance);
    }

    // A finger or pen does on every control what the left button does: it picks up a strip that
    // follows it and stays where it is lifted, presses a button, and moves the instructions.
    void contactActsAsTheLeftButton_data()
    {
        QTest::addColumn<Device>("device");
        QTest::newRow("finger") << Device::Finger;
        QTest::newRow("pen") << Device::Pen;
    }

    void contactActsAsTheLeftButton()
    {
        QFETCH(Device, device);
        vcl::TPanel* s = strip(7);
        const QPoint from = s->pos() + QPoint(10, 10);
        const QPoint to(300, 200);
        QPoint halfway;
        gesture(device, from,
                {{Step::Move, 0, (to - from) / 2},
                 {Step::Look, 1, {}},
                 {Step::Move, 2, to - from},
                 {Step::Lift, 3, to - from}},
                [&] { halfway = s->pos(); });
        QCOMPARE(halfway, from + (to - from) / 2 - QPoint(10, 10));
        QCOMPARE(s->geometry(), QRect(to - QPoint(10, 10), QSize(180, 33)));
        QCOMPARE(form->childAt(to), s);

        const QPoint button = form->Button1->geometry().center();
        gesture(device, button, {});
        QTRY_COMPARE(form->Button1->text(), QString::fromUtf8(Texts::HideValues.data()));

        QTest::mouseClick(form->Button5, Qt::LeftButton);
        const QPoint text = form->Panel29->pos() + QPoint(100, 200);
        gesture(device, text, {{Step::Move, 0, {40, 20}}, {Step::Lift, 1, {80, 30}}});
        QCOMPARE(form->Panel29->pos(), QPoint(208, 50));
    }

    // Press and hold: a finger or pen that stays within the drag distance for the press-and-hold
    // interval sends the strip home with the right press's glide, wherever it lies, and while it
    // is held the strip fills from the left. Moving away first, lifting first, or holding the
    // mouse still does nothing of the kind: the strip lies where it was let go.
    void holdSendsTheStripHome_data()
    {
        QTest::addColumn<Device>("device");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("fromTable");
        QTest::addColumn<QList<Step>>("steps"); // in eighths of the interval and drag distances / 2
        QTest::addColumn<bool>("home");
        const QList<Step> still{{Step::Look, 3, {}}, {Step::Lift, 40, {}}};
        const QList<Step> wobble{{Step::Move, 1, {-1, 0}},
                                 {Step::Look, 3, {}},
                                 {Step::Move, 4, {0, 1}},
                                 {Step::Lift, 40, {0, 1}}};
        const QList<Step> away{{Step::Look, 3, {}},
                               {Step::Move, 4, {0, 2}},
                               {Step::Look, 5, {}},
                               {Step::Lift, 16, {0, 2}}};
        const QList<Step> lifted{{Step::Look, 3, {}}, {Step::Lift, 4, {}}};
        const QList<Step> mouse{{Step::Look, 3, {}}, {Step::Look, 12, {}}, {Step::Lift, 16, {}}};
        QTest::newRow("finger, on the table") << Device::Finger << 1 << true << still << true;
        QTest::newRow("finger, at home") << Device::Finger << 5 << false << still << true;
        QTest::newRow("finger, wobbling") << Device::Finger << 19 << true << wobble << true;
        QTest::newRow("finger, moved away") << Device::Finger << 1 << true << away << false;
        QTest::newRow("finger, lifted early") << Device::Finger << 13 << true << lifted << false;
        QTest::newRow("pen, on the table") << Device::Pen << 3 << true << still << true;
        QTest::newRow("pen, moved away") << Device::Pen << 8 << true << away << false;
        QTest::newRow("mouse, held still") << Device::Mouse << 1 << true << mouse << false;
    }

    void holdSendsTheStripHome()
    {
        QFETCH(Device, device);
        QFETCH(int, number);
        QFETCH(bool, fromTable);
        QFETCH(QList<Step>, steps);
        QFETCH(bool, home);
        vcl::TPanel* s = strip(number);
        const board::Strip& row = *board::findStrip(number);
        if (fromTable) {
            gesture(Device::Mouse, s->pos() + QPoint(5, 5),
                    {{Step::Lift, 0, QPoint(200, 100) - s->pos()}});
        }
        const QColor face = kindColour(number);
        QCOMPARE(faceColour(number), face);

        // A move of two half distances is just the drag distance: away; one is within it.
        const int unit = interval() / 8;
        for (Step& step : steps) {
            step.atMs *= unit;
            step.by *= distance();
            step.by /= 2;
        }
        QList<int> filledLooks; // per look: how many face pixels along a row are lighter
        int widthLooked = 0;
        const QPoint from = s->pos() + QPoint(5, s->height() / 2);
        PaintRecorder painted(s);
        QElapsedTimer sincePress;
        sincePress.start();
        const QRect homePlace(row.homeLeft, row.homeTop, board::StubWidth, s->height());
        gesture(
            device, from, steps,
            [&] {
                const QImage shot = s->grab().toImage();
                int lighter = 0;
                for (int x = 1; x < shot.width() - 1; ++x) {
                    lighter += shot.pixelColor(x, 3) != face;
                }
                filledLooks << lighter;
                widthLooked = shot.width();
            },
            [&] { return s->geometry() == homePlace; });
        const qint64 handledAfter = sincePress.elapsed();

        const QList<int> glide = [&] {
            QList<int> lefts;
            for (const board::GlideHop& hop : board::glideBack(row).hops) {
                lefts << hop.left;
            }
            return lefts;
        }();
        // The glide's places the strip was seen at, in turn.
        const auto gliding = [&](const QList<QPoint>& positions) {
            QList<int> lefts;
            for (const QPoint& p : positions) {
                if (p.y() == row.homeTop && glide.contains(p.x()) &&
                    (lefts.isEmpty() || lefts.last() != p.x())) {
                    lefts << p.x();
                }
            }
            return lefts;
        };
        QList<int> paintedLefts = gliding(painted.positions);
        const bool fills = device != Device::Mouse;
        QVERIFY2(!filledLooks.isEmpty(), "the strip was not looked at while held");
        QCOMPARE(filledLooks.first() > 0, fills); // part of the way: partly filled …
        QVERIFY(filledLooks.first() < widthLooked - 4);
        if (home) {
            QCOMPARE(s->geometry(), QRect(row.homeLeft, row.homeTop, 33, s->height()));
            QCOMPARE(paintedLefts, glide);
            QVERIFY2(handledAfter < 40 * unit, "the hold did not end the drag");
            QVERIFY(handledAfter >= interval());
        } else {
            // Nothing happens later either: absence is shown only by waiting past the interval.
            QTest::qWait(
                static_cast<int>(std::max<qint64>(0, 2 * interval() - sincePress.elapsed())));
            paintedLefts = gliding(painted.positions);
            QCOMPARE(paintedLefts, QList<int>());
            QCOMPARE(s->width(), board::expandedWidth(row.kind));
            QCOMPARE(s->pos() + QPoint(5, s->height() / 2), from + steps.last().by);
            for (qsizetype i = 1; i < filledLooks.size(); ++i) {
                QCOMPARE(filledLooks.at(i), 0); // … and no longer once moved away
            }
        }
        QCOMPARE(faceColour(number), face);
    }

    // Qt's settings are the ones followed: a longer drag distance lets the finger wander further,
    // a shorter interval fires sooner.
    void holdFollowsQtsSettings()
    {
        QGuiApplication::styleHints()->setStartDragDistance(40);
        QGuiApplication::styleHints()->setMousePressAndHoldInterval(300);
        vcl::TPanel* s = strip(20);
        const QPoint from = s->pos() + QPoint(5, 5);
        gesture(Device::Finger, from, {{Step::Move, 50, {25, 10}}, {Step::Lift, 700, {25, 10}}});
        QCOMPARE(s->pos(), QPoint(1012, 420));
    }

    // A finger dragging a strip past the window's edge leaves the mouse pointer where it is (the
    // mouse's own drag holds the pointer inside), and the mouse moving meanwhile neither moves the
    // strip nor ends the finger's drag.
    void fingerDragLeavesTheMouseAlone()
    {
        vcl::TPanel* s = strip(5);
        const QPoint mouse = form->mapToGlobal(QPoint(700, 500));
        QCursor::setPos(mouse);
        QTRY_COMPARE(QCursor::pos(), mouse);
        const QPoint from = s->pos() + QPoint(10, 10);
        QPoint atEdge;
        gesture(Device::Finger, from,
                {{Step::Move, 0, QPoint(-300, 100) - from},
                 {Step::Look, 1, {}},
                 {Step::Move, 2, QPoint(600, 300) - from},
                 {Step::Lift, 3, QPoint(400, 250) - from}},
                [&] {
                    atEdge = s->pos() + QPoint(10, 10);
                    QTest::mouseMove(form->windowHandle(), QPoint(900, 50));
                });
        QCOMPARE(atEdge, QPoint(0, 100));
        QCOMPARE(QCursor::pos(), mouse);
        QCOMPARE(s->pos(), QPoint(390, 240));
    }
};

int main(int argc, char* argv[])
{
    vcl::TApplication application(argc, argv, "TEILOMAT_READY_FD");
    vcl::Application->Initialize();
    TouchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "touch_test.moc"
