// Random play with several fingers at once, offscreen: one to five fingers press, move, hold still
// and lift at random on every kind of target (strips in the shelf and on the table, buttons, the
// instructions' text shown and hidden, pictures, bare area, anywhere), sometimes far beyond the
// window; now and then the mouse drags or right-clicks in between, fingers going on meanwhile;
// rarely the screen cancels every touch or the window loses the focus. After every step: the
// program answers, every strip and the instructions lie at least 8 × 8 pixels inside the window
// (a side less for what the mouse alone moved, which keeps its grip point inside), nothing moved
// that no finger and no mouse press reached, and every finger that took a strip or the
// instructions has it exactly under itself, gripped where it pressed, unless its hold sent the
// strip home.
//
// Replay a run with TEILOMAT_SOAK_SEED=<the printed seed>; TEILOMAT_SOAK_STEPS=<n> sets how many
// steps are made; TEILOMAT_SOAK_TRACE=1 prints every step.
#include "Dice.h"
#include "TouchScreen.h"
#include "Unit1.h"
#include "WindowFixture.h"
#include "board/Rules.h"
#include "vcl/Fingers.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QStyleHints>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>

namespace {

constexpr int DefaultSteps = 2000;
constexpr int MostFingers = 5;
// Holds come sooner than at a board, so that a short play holds often.
constexpr int HoldMs = 150;

int stepsFromEnvironment()
{
    bool ok = false;
    const int given = qEnvironmentVariableIntValue("TEILOMAT_SOAK_STEPS", &ok);
    return ok && given > 0 ? given : DefaultSteps;
}

} // namespace

class FingersSoakTest : public WindowFixture {
    Q_OBJECT

private:
    // What the play expects of a finger down.
    struct Finger {
        QPoint pressedAt;
        QPoint at;
        QWidget* took = nullptr; // the strip or the instructions it drags; null: none
        QPoint grip;             // where it took it, in its coordinates
        bool movedAway = false;  // beyond the drag distance once: never held
    };

    Dice dice{0};
    TouchScreen screen;
    std::map<int, Finger> fingers;
    int nextId = 1;
    QWidget* mouseTook = nullptr; // what the mouse's drag moves just now
    std::set<const QWidget*> mayMove;
    std::set<const QWidget*> mouseMoved; // kept inside by the mouse's own rule
    std::deque<QString> recent;
    std::map<QString, int> made;
    const bool tracing = qEnvironmentVariableIsSet("TEILOMAT_SOAK_TRACE");

    QList<QWidget*> movables() const
    {
        QList<QWidget*> all(form->Strips.begin(), form->Strips.end());
        all << form->Panel29;
        return all;
    }

    // The strip or the instructions a press at `p` reaches, if any.
    QWidget* movableAt(QPoint p) const
    {
        for (QWidget* w = form->childAt(p); w && w != form; w = w->parentWidget()) {
            if (w == form->Panel29 || movables().contains(w)) {
                return w;
            }
        }
        return nullptr;
    }

    // What a press at `p` drags: a strip, or the instructions through their text (not through
    // the panel's rim or the text's frame, which take no press).
    QWidget* draggedFrom(QPoint p) const
    {
        QWidget* w = movableAt(p);
        return w == form->Panel29 && form->childAt(p) != form->Memo1->viewport() ? nullptr : w;
    }

    bool taken(const QWidget* w) const
    {
        if (w == mouseTook) {
            return true;
        }
        for (const auto& [id, f] : fingers) {
            if (f.took == w) {
                return true;
            }
        }
        return false;
    }

    bool endsTheWindow(QPoint p) const
    {
        const QWidget* w = form->childAt(p);
        return w == form->Button2 || w == form->Button3;
    }

    void note(const QString& what)
    {
        ++made[what.section(QLatin1Char(' '), 0, 0)];
        if (tracing) {
            std::fprintf(stderr, "%s\n", qPrintable(what));
        }
        recent.push_back(what);
        if (recent.size() > 12) {
            recent.pop_front();
        }
    }

    static QString at(QPoint p) { return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y()); }

    // A point on a kind of target; nullopt when there is none of that kind just now.
    std::optional<QPoint> target()
    {
        const QRect window = form->rect();
        for (int tries = 0; tries < 50; ++tries) {
            QPoint p;
            switch (dice.between(0, 6)) {
            case 0: // a strip, wherever it is
            case 1: {
                vcl::TPanel* s = strip(dice.between(1, 28));
                const QRect r = s->geometry() & window;
                if (r.isEmpty()) {
                    continue;
                }
                p = dice.pointIn(r);
                break;
            }
            case 2: { // a button that leaves the window open
                const std::array<QWidget*, 3> buttons{form->Button1, form->Button4, form->Button5};
                p = dice.pointIn(
                    buttons[static_cast<std::size_t>(dice.between(0, 2))]->geometry().adjusted(
                        3, 3, -3, -3));
                break;
            }
            case 3: // the instructions, shown or not
                p = dice.pointIn(form->Panel29->geometry() & window);
                break;
            default: // anywhere: pictures, bare area, whatever lies there
                p = dice.pointIn(window);
                break;
            }
            if (window.contains(p) && !endsTheWindow(p)) {
                return p;
            }
        }
        return std::nullopt;
    }

    // Mostly inside the window, often far beyond an edge.
    QPoint somewhere(QPoint from)
    {
        const QRect inside = form->rect();
        switch (dice.between(0, 9)) {
        case 0:
            return from + QPoint(dice.between(-3, 3), dice.between(-3, 3)); // a wobble
        case 1:
        case 2:
            return {dice.between(-2000, inside.right() + 2000),
                    dice.between(-2000, inside.bottom() + 2000)};
        default:
            return dice.pointIn(inside);
        }
    }

    // ---- fingers ----

    // Strips picked up by presses of the frame being made: they lie on top, lengthened, for the
    // presses after them in the same frame.
    std::vector<std::pair<QRect, QWidget*>> pickedInFrame;

    void press(TouchScreen::Changes& frame)
    {
        const std::optional<QPoint> p = target();
        if (!p || fingers.size() >= MostFingers) {
            return;
        }
        const int id = nextId++;
        Finger f;
        f.pressedAt = f.at = *p;
        QWidget* w = draggedFrom(*p);
        for (auto it = pickedInFrame.rbegin(); it != pickedInFrame.rend(); ++it) {
            if (it->first.contains(*p)) {
                w = it->second;
                break;
            }
        }
        if (w && !taken(w)) {
            f.took = w;
            f.grip = *p - w->pos();
            mayMove.insert(w);
            QRect picked = w->geometry();
            if (w != form->Panel29) {
                const int number = w->objectName().mid(5).toInt();
                picked.setWidth(board::expandedWidth(board::findStrip(number)->kind));
            }
            pickedInFrame.emplace_back(picked, w);
        }
        fingers[id] = f;
        frame[id] = {QEventPoint::State::Pressed, *p};
        note(QStringLiteral("down %1 at %2 on %3")
                 .arg(id)
                 .arg(at(*p))
                 .arg(w ? w->objectName() : QStringLiteral("-")));
    }

    void moveFinger(TouchScreen::Changes& frame, int id)
    {
        Finger& f = fingers.at(id);
        f.at = somewhere(f.at);
        const int distance = QGuiApplication::styleHints()->startDragDistance();
        f.movedAway = f.movedAway || (f.at - f.pressedAt).manhattanLength() >= distance;
        frame[id] = {QEventPoint::State::Updated, f.at};
        note(QStringLiteral("move %1 to %2").arg(id).arg(at(f.at)));
    }

    void lift(TouchScreen::Changes& frame, int id)
    {
        frame[id] = {QEventPoint::State::Released, fingers.at(id).at};
        fingers.erase(id);
        note(QStringLiteral("up %1").arg(id));
    }

    int anyFinger()
    {
        auto it = fingers.begin();
        std::advance(it, dice.between(0, int(fingers.size()) - 1));
        return it->first;
    }

    // One frame in which some fingers move and some go, several in one touch event; then one in
    // which some come (the program takes the points of a frame in the order of their ids, the
    // new fingers' last, and the play foresees what they press from where the others are).
    void fingerFrame()
    {
        TouchScreen::Changes frame;
        const int changes = dice.between(1, 3);
        int presses = 0;
        for (int i = 0; i < changes; ++i) {
            const int what = dice.between(0, 9);
            if (fingers.empty() || (what < 3 && fingers.size() < MostFingers)) {
                ++presses;
                continue;
            }
            const int id = anyFinger();
            if (frame.count(id)) {
                continue;
            }
            if (what < 8) {
                moveFinger(frame, id);
            } else {
                lift(frame, id);
            }
        }
        if (!frame.empty()) {
            screen.frame(frame);
            frame.clear();
        }
        pickedInFrame.clear();
        for (int i = 0; i < presses; ++i) {
            press(frame);
        }
        if (!frame.empty()) {
            screen.frame(frame);
        }
    }

    // The fingers stay still for a hold's time: a finger that never moved away from a strip it
    // took sends it home; the others do nothing. Every finger goes on being reported, as a
    // tracker does.
    void holdStill()
    {
        note(QStringLiteral("hold"));
        QElapsedTimer still;
        still.start();
        std::vector<std::pair<int, vcl::TPanel*>> holding;
        for (const auto& [id, f] : fingers) {
            if (auto* s = dynamic_cast<vcl::TPanel*>(f.took);
                s && s != form->Panel29 && !f.movedAway) {
                holding.emplace_back(id, s);
            }
        }
        while (still.elapsed() < 2 * HoldMs) {
            screen.frame({});
            QTest::qWait(HoldMs / 5);
        }
        for (const auto& [id, s] : holding) {
            const board::Strip& row = *board::findStrip(s->objectName().mid(5).toInt());
            QTRY_COMPARE_WITH_TIMEOUT(
                s->geometry(), QRect(row.homeLeft, row.homeTop, board::StubWidth, s->height()),
                10000);
            fingers.at(id).took = nullptr; // home: the finger has it no more
        }
    }

    // ---- the mouse ----

    // A left drag from a target to somewhere, finger frames now and then on the way; or a right
    // click on a target.
    void mouseGesture()
    {
        const std::optional<QPoint> from = target();
        if (!from) {
            return;
        }
        QWidget* w = draggedFrom(*from);
        if (dice.chance(30)) {
            // On strips only: on the text it opens the text's menu, which takes the mouse.
            const bool onStrip = w && w != form->Panel29;
            note(QStringLiteral("mouse-right %1").arg(at(*from)));
            if (!onStrip) {
                return;
            }
            if (!taken(w)) {
                mayMove.insert(w);
                mouseMoved.insert(w);
            }
            QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, *from);
            return;
        }
        note(QStringLiteral("mouse-drag %1").arg(at(*from)));
        if (w && !taken(w)) {
            mayMove.insert(w);
            mouseMoved.insert(w);
        }
        auto done = std::make_shared<bool>(false);
        auto rest = [this, done, w, from] {
            if (std::exchange(*done, true)) {
                return;
            }
            if (w && !taken(w) && w->isVisible()) {
                mouseTook = w;
            }
            QPoint p = *from;
            const int moves = dice.between(1, 4);
            for (int i = 0; i < moves; ++i) {
                p = somewhere(p);
                QTest::mouseMove(form->windowHandle(), p);
                if (dice.chance(50)) {
                    fingerFrame();
                    check();
                }
            }
            mouseTook = nullptr;
            QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, p);
        };
        QTimer::singleShot(0, form, rest);
        QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, *from);
        rest();
    }

    // ---- what must hold ----

    std::map<const QWidget*, QRect> placesBefore;

    void remember()
    {
        placesBefore.clear();
        for (QWidget* w : movables()) {
            placesBefore[w] = w->geometry();
        }
        mayMove.clear();
        for (const auto& [id, f] : fingers) {
            if (f.took) {
                mayMove.insert(f.took);
            }
        }
    }

    QString problem() const
    {
        const QRect window = form->rect();
        for (QWidget* w : movables()) {
            const QRect inside = w->geometry() & window;
            const int side = mouseMoved.count(w) ? 1 : 8;
            if (inside.width() < std::min(side, w->width()) ||
                inside.height() < std::min(side, w->height())) {
                return QStringLiteral("%1 lies outside the window at %2")
                    .arg(w->objectName())
                    .arg(at(w->pos()));
            }
            if (placesBefore.count(w) && placesBefore.at(w).topLeft() != w->pos() &&
                !mayMove.count(w)) {
                return QStringLiteral("%1 moved to %2 with nothing on it")
                    .arg(w->objectName())
                    .arg(at(w->pos()));
            }
        }
        for (const auto& [id, f] : fingers) {
            if (!f.took) {
                continue;
            }
            const QPoint want = f.at == f.pressedAt
                                    ? f.took->pos()
                                    : vcl::detail::DragLimit(window, f.took->size(), f.grip, f.at);
            if (f.took->pos() != want) {
                return QStringLiteral("finger %1 has %2 at %3, not at %4")
                    .arg(id)
                    .arg(f.took->objectName())
                    .arg(at(f.took->pos()))
                    .arg(at(want));
            }
        }
        return {};
    }

    void check()
    {
        // Answering: a timer queued now runs.
        bool answered = false;
        QTimer::singleShot(0, form, [&] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        // A finger whose strip came home by a hold while it was still has it no more; what a
        // finger moved keeps 8 × 8 pixels inside.
        for (auto& [id, f] : fingers) {
            if (auto* s = dynamic_cast<vcl::TPanel*>(f.took);
                s && s != form->Panel29 && !f.movedAway && s->width() == board::StubWidth) {
                f.took = nullptr;
            }
            if (f.took && f.at != f.pressedAt) {
                mouseMoved.erase(f.took);
            }
        }
        const QString wrong = problem();
        if (!wrong.isEmpty()) {
            QStringList last(recent.begin(), recent.end());
            QFAIL(qPrintable(wrong + QStringLiteral("; last steps: ") +
                             last.join(QStringLiteral("; "))));
        }
    }

private slots:
    void initTestCase() { QGuiApplication::styleHints()->setMousePressAndHoldInterval(HoldMs); }

    void init()
    {
        OpenWindow();
        form->activateWindow();
        QTRY_VERIFY(form->isActiveWindow());
        screen.attach(form);
    }

    void randomPlay()
    {
        const quint64 seed = seedFromEnvironment();
        const int steps = stepsFromEnvironment();
        std::printf("finger soak: seed %llu (TEILOMAT_SOAK_SEED=%llu replays it), %d steps\n",
                    static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed),
                    steps);
        std::fflush(stdout);
        dice = Dice(seed);
        for (int step = 0; step < steps; ++step) {
            remember();
            const int what = dice.between(1, 100);
            if (what <= 80) {
                fingerFrame();
            } else if (what <= 86) {
                holdStill();
            } else if (what <= 97) {
                mouseGesture();
            } else if (what <= 99) {
                note(QStringLiteral("cancel"));
                screen.cancel();
                fingers.clear();
            } else {
                note(QStringLiteral("focus-out"));
                auto* other = new QWidget;
                other->setGeometry(10, 10, 40, 40);
                other->show();
                other->activateWindow();
                QTRY_VERIFY(!form->isActiveWindow());
                delete other;
                fingers.clear(); // the touch surface talks to the other window now
                screen.attach(form);
                form->activateWindow();
                QTRY_VERIFY(form->isActiveWindow());
            }
            if (QTest::currentTestFailed()) {
                return;
            }
            check();
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        // Every finger lifts; then each strip can be taken by a finger again, wherever it lies.
        TouchScreen::Changes lifts;
        for (const auto& [id, f] : fingers) {
            lifts[id] = {QEventPoint::State::Released, f.at};
        }
        if (!lifts.empty()) {
            screen.frame(lifts);
        }
        fingers.clear();
        QString counts;
        for (const auto& [what, n] : made) {
            counts += QStringLiteral(" %1 %2").arg(what).arg(n);
        }
        std::printf("finger soak: made%s\n", qPrintable(counts));
    }
};

int main(int argc, char* argv[])
{
    vcl::TApplication application(argc, argv, "TEILOMAT_READY_FD");
    vcl::Application->Initialize();
    FingersSoakTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "fingers_soak_test.moc"
