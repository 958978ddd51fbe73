// Several fingers on the window at once, offscreen, through Qt's input queue as a touch screen
// reports them: one touch event per frame with every finger down in it. Each finger drags its own
// strip, holds its own strip home, taps buttons while others drag; the mouse keeps its own drag;
// fingers that vanish leave their strips where they were seen.
#include "Texts.h"
#include "TouchScreen.h"
#include "Unit1.h"
#include "WindowFixture.h"
#include "board/Rules.h"

#include <QGuiApplication>
#include <QPointingDevice>
#include <QStyleHints>
#include <QTimer>
#include <QtTest>
#include <map>
#include <memory>

namespace {

// Controls a script names besides the strips 1 … 28.
constexpr int Text = 29;         // the instructions' text (moves the instructions panel)
constexpr int ValuesButton = 31; // "Werte"
constexpr int TextButton = 35;   // "Anleitung"

// One thing a script does. Finger acts (Down, Move, Up) of one frame go out in one touch event,
// together with every other finger down, as a tracker reports them; the others stand alone.
struct Act {
    enum Kind {
        Down,       // finger `finger` on control `control`, `at` in its own coordinates
        Move,       // finger `finger` to `at`, window coordinates
        Up,         // finger `finger` lifted where it is
        MouseDown,  // the left button pressed on control `control` at `at` (its coordinates);
                    // the rest of the script runs meanwhile, as the mouse's drag holds the program
        MouseMove,  // the mouse pointer to `at`, window coordinates
        MouseUp,    // the left button released where the pointer is
        MouseRight, // a right click on control `control` at `at` (its coordinates)
        WaitHome,   // until strip `control` lies at home (a hold fired)
        GlideMoves, // the next frame is made while strip `control` glides, in the glide's pauses
        Cancel,     // the touch screen cancels every touch
        FocusOut,   // another window takes the focus
        FocusBack,  // the window takes it again
    } kind;
    int finger = 0;
    int control = 0;
    QPoint at;
};
using Frame = QList<Act>;

Act down(int finger, int control, QPoint at)
{
    return {Act::Down, finger, control, at};
}
Act move(int finger, QPoint at)
{
    return {Act::Move, finger, 0, at};
}
Act up(int finger)
{
    return {Act::Up, finger, 0, {}};
}
Act only(Act::Kind kind, int control = 0, QPoint at = {})
{
    return {kind, 0, control, at};
}
Act mouseTo(QPoint at)
{
    return {Act::MouseMove, 0, 0, at};
}

// Where a control lies at the end: a strip 1 … 28 or the instructions panel (Text).
struct Place {
    int control;
    QRect rect;
};

} // namespace

Q_DECLARE_METATYPE(QList<Frame>)
Q_DECLARE_METATYPE(QList<Place>)

class FingersTest : public WindowFixture {
    Q_OBJECT

private:
    TouchScreen screen;
    QPoint pointer; // the mouse's place, window coordinates
    int defaultInterval = 0;
    // While a strip glided: every strip's place at the glide's first and last hop.
    QList<QRect> placesAtFirstHop, placesAtLastHop;
    int glider = 0;
    bool mouseUsed = false;

    QWidget* control(int number) const
    {
        switch (number) {
        case Text: // pressed in the panel's coordinates, on the text that fills it
            return form->Panel29;
        case ValuesButton:
            return form->Button1;
        case TextButton:
            return form->Button5;
        default:
            return strip(number);
        }
    }

    QList<QRect> stripPlaces() const
    {
        QList<QRect> places;
        for (vcl::TPanel* s : form->Strips) {
            places << s->geometry();
        }
        return places;
    }

    void fingerFrame(const Frame& frame, bool queued)
    {
        TouchScreen::Changes changes;
        for (const Act& act : frame) {
            switch (act.kind) {
            case Act::Down:
                changes[act.finger] = {QEventPoint::State::Pressed,
                                       control(act.control)->mapTo(form, act.at)};
                break;
            case Act::Move:
                changes[act.finger] = {QEventPoint::State::Updated, act.at};
                break;
            case Act::Up:
                changes[act.finger] = {QEventPoint::State::Released, screen.down().at(act.finger)};
                break;
            default:
                QFAIL("a finger frame holds only finger acts");
            }
        }
        screen.frame(changes, queued);
    }

    // Calls `first` at the first paint of `s` on its glide, `last` at the last hop's.
    void watchGlide(vcl::TPanel* s, std::function<void()> first, std::function<void()> last)
    {
        const board::Strip& row = *board::findStrip(
            static_cast<int>(std::find(form->Strips.begin(), form->Strips.end(), s) -
                             form->Strips.begin()) +
            1);
        const board::GlidePlan plan = board::glideBack(row);
        struct Watch : QObject {
            std::function<bool(QWidget*)> onPaint;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Paint && onPaint(static_cast<QWidget*>(watched))) {
                    watched->removeEventFilter(this);
                }
                return false;
            }
        };
        auto* watch = new Watch;
        watch->setParent(s);
        const QPoint firstHop(plan.hops.front().left, plan.top);
        const QPoint lastHop(plan.hops.back().left, plan.top);
        watch->onPaint = [=](QWidget* w) {
            if (w->pos() == firstHop && first) {
                std::exchange(const_cast<std::function<void()>&>(first), nullptr)();
            }
            if (w->pos() == lastHop) {
                last();
                return true;
            }
            return false;
        };
        s->installEventFilter(watch);
    }

    // Plays `frames` from `from` on. A mouse press that starts a drag returns only once the rest
    // has run, from inside it.
    void play(const std::shared_ptr<QList<Frame>>& frames, qsizetype from)
    {
        for (qsizetype i = from; i < frames->size(); ++i) {
            const Frame& frame = frames->at(i);
            QVERIFY(!frame.isEmpty());
            const Act& act = frame.first();
            if (act.kind == Act::Down || act.kind == Act::Move || act.kind == Act::Up) {
                fingerFrame(frame, false);
                continue;
            }
            QCOMPARE(frame.size(), 1);
            switch (act.kind) {
            case Act::MouseDown: {
                mouseUsed = true;
                auto done = std::make_shared<bool>(false);
                auto rest = [this, frames, i, done] {
                    if (!std::exchange(*done, true)) {
                        play(frames, i + 1);
                    }
                };
                QTimer::singleShot(0, form, rest);
                pointer = control(act.control)->mapTo(form, act.at);
                QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, pointer);
                rest();
                return;
            }
            case Act::MouseMove:
                pointer = act.at;
                QTest::mouseMove(form->windowHandle(), pointer);
                break;
            case Act::MouseUp:
                QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, pointer);
                break;
            case Act::MouseRight: {
                mouseUsed = true;
                pointer = control(act.control)->mapTo(form, act.at);
                QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, pointer);
                break;
            }
            case Act::WaitHome: {
                const board::Strip& row = *board::findStrip(act.control);
                QTRY_COMPARE_WITH_TIMEOUT(strip(act.control)->geometry(),
                                          QRect(row.homeLeft, row.homeTop, board::StubWidth,
                                                strip(act.control)->height()),
                                          10000);
                break;
            }
            case Act::GlideMoves: {
                QVERIFY(i + 1 < frames->size());
                const Frame moves = frames->at(++i);
                glider = act.control;
                watchGlide(
                    strip(act.control),
                    [this, moves] {
                        placesAtFirstHop = stripPlaces();
                        fingerFrame(moves, true);
                    },
                    [this] { placesAtLastHop = stripPlaces(); });
                break;
            }
            case Act::Cancel:
                screen.cancel();
                break;
            case Act::FocusOut: {
                auto* other = new QWidget;
                other->setAttribute(Qt::WA_DeleteOnClose);
                other->setGeometry(10, 10, 50, 50);
                other->show();
                other->activateWindow();
                QTRY_VERIFY(!form->isActiveWindow());
                other->close();
                break;
            }
            case Act::FocusBack:
                form->activateWindow();
                QTRY_VERIFY(form->isActiveWindow());
                break;
            default:
                QFAIL("a finger act stands with the other fingers");
            }
        }
    }

private slots:
    void initTestCase()
    {
        defaultInterval = QGuiApplication::styleHints()->mousePressAndHoldInterval();
        QVERIFY(QGuiApplication::styleHints()->startDragDistance() < 40);
    }

    void init()
    {
        // Holds come sooner; a finger that is not meant to be held moves away at once.
        QGuiApplication::styleHints()->setMousePressAndHoldInterval(400);
        OpenWindow();
        form->activateWindow();
        QTRY_VERIFY(form->isActiveWindow());
        screen.attach(form);
        placesAtFirstHop.clear();
        placesAtLastHop.clear();
        glider = 0;
        mouseUsed = false;
    }

    void cleanup()
    {
        QGuiApplication::styleHints()->setMousePressAndHoldInterval(defaultInterval);
        if (!screen.down().empty()) {
            screen.cancel();
        }
    }

    void fingersAtOnce_data()
    {
        QTest::addColumn<QList<Frame>>("frames");
        QTest::addColumn<QList<Place>>("places"); // every other strip stays home as a stub
        QTest::addColumn<bool>("valuesShown");
        const QPoint grip(10, 10);

        // Strip 5 (a half, 33 high) at home (1141, 360); strip 22 (a quarter, 29 high) at
        // (1176, 488): both picked up at once and laid side by side.
        QTest::newRow("two fingers, two strips")
            << QList<Frame>{{down(1, 5, grip), down(2, 22, grip)},
                            {move(1, {900, 300}), move(2, {900, 400})},
                            {move(1, {600, 200}), move(2, {700, 250})},
                            {move(1, {310, 110})},
                            {move(2, {310, 160})},
                            {up(1), up(2)}}
            << QList<Place>{{5, {300, 100, 180, 33}}, {22, {300, 150, 90, 29}}} << false;

        // A whole, a half, a third and a quarter, each finger coming and going on its own.
        QTest::newRow("four fingers, four strips")
            << QList<Frame>{{down(1, 2, grip)},
                            {down(2, 9, grip), move(1, {800, 300})},
                            {down(3, 14, grip), down(4, 27, {20, 5})},
                            {move(3, {500, 400}), move(4, {600, 100}), move(2, {700, 200})},
                            {move(1, {60, 60})},
                            {up(1), move(2, {60, 110})},
                            {move(3, {60, 160}), move(4, {60, 210})},
                            {up(4)},
                            {up(2), up(3)}}
            << QList<Place>{{2, {50, 50, 360, 40}},
                            {9, {50, 100, 180, 33}},
                            {14, {50, 150, 120, 33}},
                            {27, {40, 205, 90, 29}}}
            << false;

        // The second finger on the strip the first holds does nothing, however it moves; the
        // strip follows the first alone, and stays where the first lifts.
        QTest::newRow("two fingers, one strip")
            << QList<Frame>{{down(1, 7, grip)},      {move(1, {700, 300})},
                            {down(2, 7, {100, 20})}, {move(2, {200, 500}), move(1, {600, 300})},
                            {move(2, {100, 50})},    {up(2)},
                            {move(1, {410, 260})},   {up(1)}}
            << QList<Place>{{7, {400, 250, 180, 33}}} << false;

        // Finger 1 holds strip 9 (laid on the table first) still until it glides home; finger 2
        // drags strip 1 all the while, and on afterwards.
        QTest::newRow("hold on one while another drags")
            << QList<Frame>{{down(1, 9, grip)},       {move(1, {310, 110})}, {up(1)},
                            {down(2, 1, grip)},       {move(2, {600, 400})}, {down(3, 9, {50, 15})},
                            {only(Act::WaitHome, 9)}, {move(2, {210, 310})}, {up(3), up(2)}}
            << QList<Place>{{1, {200, 300, 360, 40}}} << false;

        // The mouse drags strip 3 while a finger drags strip 6; the finger on the mouse's strip
        // does nothing, nor, once the mouse let go, do the mouse's presses (left or right) on the
        // finger's strip: no tug of war either way.
        QTest::newRow("finger and mouse at once")
            << QList<Frame>{{only(Act::MouseDown, 3, grip)},
                            {down(1, 6, grip)},
                            {mouseTo({500, 500})},
                            {move(1, {400, 100})},
                            {down(2, 3, {100, 20})},
                            {move(2, {900, 50})},
                            {mouseTo({110, 410})},
                            {only(Act::MouseUp)},
                            {only(Act::MouseRight, 6, grip)},
                            {only(Act::MouseDown, 6, {50, 10})},
                            {mouseTo({700, 500})},
                            {only(Act::MouseUp)},
                            {move(1, {310, 110})},
                            {up(1), up(2)}}
            << QList<Place>{{3, {100, 400, 360, 40}}, {6, {300, 100, 180, 33}}} << false;

        // A cancel leaves the strip where it was last seen and the button it pressed unclicked;
        // the next touch, with the same id, works.
        QTest::newRow("cancel mid-drag")
            << QList<Frame>{{down(1, 5, grip), down(2, ValuesButton, grip)},
                            {move(1, {500, 300})},
                            {only(Act::Cancel)},
                            {down(1, 8, grip)},
                            {move(1, {210, 110})},
                            {up(1)}}
            << QList<Place>{{5, {490, 290, 180, 33}}, {8, {200, 100, 180, 33}}} << false;

        // A finger lifted in the frame in which another presses its strip lets go first (a
        // tracker that lost a finger reports it gone only with the next one), whatever their ids.
        QTest::newRow("one finger gone as another comes")
            << QList<Frame>{{down(5, 10, grip)},
                            {move(5, {500, 300})},
                            {up(5), down(2, 10, {20, 20})},
                            {move(2, {220, 120})},
                            {up(2)}}
            << QList<Place>{{10, {200, 100, 180, 33}}} << false;

        // The window losing the focus (the touch surface now talks to another window) is the
        // same: what came later of those fingers is not theirs; a new touch works.
        QTest::newRow("focus lost mid-drag")
            << QList<Frame>{{down(1, 10, grip)},
                            {move(1, {500, 300})},
                            {only(Act::FocusOut)},
                            {move(1, {100, 100})},
                            {up(1)},
                            {only(Act::FocusBack)},
                            {down(2, 12, grip)},
                            {move(2, {210, 110})},
                            {up(2)}}
            << QList<Place>{{10, {490, 290, 180, 33}}, {12, {200, 100, 180, 33}}} << false;

        // Finger 1 holds strip 5 home while fingers 2 and 3 drag wholes; what their fingers do
        // during the glide waits for it, and then the wholes go on from where the fingers are.
        QTest::newRow("a glide during two drags")
            << QList<Frame>{{down(2, 1, grip), down(3, 4, grip)},
                            {move(2, {700, 100}), move(3, {700, 200})},
                            {down(1, 5, grip)},
                            {only(Act::GlideMoves, 5)},
                            {move(2, {110, 60}), move(3, {160, 210})},
                            {only(Act::WaitHome, 5)},
                            {up(1), up(2)},
                            {move(3, {170, 260})},
                            {up(3)}}
            << QList<Place>{{1, {100, 50, 360, 40}}, {4, {160, 250, 360, 40}}} << false;

        // Buttons take a tap from any finger while others drag; a finger on the text moves the
        // instructions, from (128, 20), while another moves a strip.
        QTest::newRow("buttons and the instructions while dragging")
            << QList<Frame>{{down(1, 11, grip)},
                            {move(1, {600, 300}), down(2, ValuesButton, grip)},
                            {up(2)},
                            {down(3, TextButton, grip)},
                            {up(3), move(1, {650, 300})},
                            {down(4, Text, {100, 100})},
                            {move(4, {300, 200}), move(1, {610, 510})},
                            {up(4)},
                            {up(1)}}
            << QList<Place>{{11, {600, 500, 180, 33}}, {Text, {200, 100, 400, 520}}} << true;

        // A finger on the instructions' rim, which takes no press, holds nothing: another on the
        // text moves them.
        QTest::newRow("a finger on the instructions' rim")
            << QList<Frame>{{down(1, TextButton, grip)}, {up(1)},
                            {down(2, Text, {0, 300})},   {down(3, Text, {100, 100})},
                            {move(3, {150, 50})},        {up(3), up(2)}}
            << QList<Place>{{Text, {50, -50, 400, 520}}} << false;

        // Past a corner the strip stops with 8 × 8 pixels of it inside the window (1295 × 559),
        // wherever it is gripped, and comes back with a finger.
        QTest::newRow("past a corner")
            << QList<Frame>{{down(1, 2, {30, 35}), down(2, 24, {5, 25})},
                            {move(1, {-400, -300}), move(2, {1800, 900})},
                            {up(1), up(2)},
                            {down(3, 2, {40, 36})},
                            {move(3, {150, 104})},
                            {up(3)}}
            << QList<Place>{{2, {110, 68, 360, 40}}, {24, {1287, 533, 90, 29}}} << false;
    }

    // Each finger moves what it pressed and nothing else; every strip lies exactly where its
    // finger left it, at its full length, every other strip at home as a stub.
    void fingersAtOnce()
    {
        QFETCH(QList<Frame>, frames);
        QFETCH(QList<Place>, places);
        QFETCH(bool, valuesShown);
        const QPoint mouseBefore = QCursor::pos();
        play(std::make_shared<QList<Frame>>(frames), 0);
        if (QTest::currentTestFailed()) {
            return;
        }
        QTRY_VERIFY(screen.down().empty() && !vcl::detail::CaptionDragged());
        std::map<int, QRect> expected;
        for (const board::Strip& row : board::Catalogue) {
            expected[row.number] =
                QRect(row.homeLeft, row.homeTop, board::StubWidth, strip(row.number)->height());
        }
        expected[Text] = QRect(128, 20, 400, 520);
        for (const Place& place : places) {
            expected[place.control] = place.rect;
        }
        for (const auto& [number, rect] : expected) {
            const QWidget* w = number == Text ? form->Panel29 : strip(number);
            QVERIFY2(w->geometry() == rect, qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                           .arg(w->objectName())
                                                           .arg(w->x())
                                                           .arg(w->y())
                                                           .arg(w->width())
                                                           .arg(w->height())));
        }
        QCOMPARE(form->Button1->text(), QString::fromUtf8(valuesShown ? Texts::HideValues.data()
                                                                      : Texts::ShowValues.data()));
        if (!mouseUsed) {
            QCOMPARE(QCursor::pos(), mouseBefore); // fingers never move the mouse pointer
        }

        // While a strip glided, nothing else moved: the fingers' moves waited for the glide.
        QCOMPARE(placesAtLastHop.size(), glider ? 28 : 0);
        for (qsizetype i = 0; i < placesAtLastHop.size(); ++i) {
            if (i + 1 != glider) {
                QVERIFY2(placesAtFirstHop[i] == placesAtLastHop[i],
                         qPrintable(QStringLiteral("strip %1 moved during the glide").arg(i + 1)));
            }
        }
        // Once the fingers are gone, another finger takes any strip again.
        fingerFrame({down(9, 13, {5, 5})}, false);
        fingerFrame({move(9, {505, 405})}, false);
        fingerFrame({up(9)}, false);
        QCOMPARE(strip(13)->pos(), QPoint(500, 400));
    }
};

int main(int argc, char* argv[])
{
    vcl::TApplication application(argc, argv, "TEILOMAT_READY_FD");
    vcl::Application->Initialize();
    FingersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "fingers_test.moc"
