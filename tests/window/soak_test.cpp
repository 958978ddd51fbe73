// Random play on the real window, offscreen: thousands of seeded gestures a child could make, with
// the window's invariants checked after every one and the memory compared between the first tenth
// of the play and its end; and, before it, the few fixed cases in which such play went wrong.
//
// The gestures are drawn from the whole input space, whatever their outcome: every mouse button
// (left, middle, right, back, forward) in single, double and triple clicks and in drags, the wheel
// in four directions, keys into the focused control, on every kind of target. They go through the
// window as the platform delivers them (qt_handleMouseEvent, qt_handleKeyEvent), so presses reach
// what lies under the pointer, double clicks and the text's menu happen as they would. Where an
// outcome is hard to foresee the play checks what must hold anyway: the event loop turns, nothing
// modal is left open, nothing moved that no press reached, the pictures stretch exactly when the
// pointer passed bare area.
//
// Replay a run with TEILOMAT_SOAK_SEED=<the printed seed>; TEILOMAT_SOAK_GESTURES=<n> sets how many
// gestures are made (the sanitizer build makes fewer); TEILOMAT_SOAK_TRACE=1 prints every step.
#include "Dice.h"
#include "Unit1.h"
#include "WindowFixture.h"
#include "board/Rules.h"
#include "vcl/Application.h"

#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <deque>
#include <functional>
#include <malloc.h>
#include <map>
#include <random>
#include <set>

namespace {

constexpr int DefaultGestures = 3000;
// How much the resident memory may grow from the end of the first tenth of the play to its end.
constexpr long RssGrowthLimitKiB = 10L * 1024;
// The window never grows past this (the test screen is 1920 × 1080).
constexpr QSize LargestWindow(1900, 1000);

#if defined(__SANITIZE_ADDRESS__)
// Freed memory waits in the sanitizer's quarantine, so the resident size grows by design there;
// LeakSanitizer checks for leaks in that build instead.
constexpr bool RssIsMeaningful = false;
#else
constexpr bool RssIsMeaningful = true;
#endif

int gesturesFromEnvironment()
{
    bool ok = false;
    const int given = qEnvironmentVariableIntValue("TEILOMAT_SOAK_GESTURES", &ok);
    return ok && given > 0 ? given : DefaultGestures;
}

// VmRSS or VmHWM of this process in KiB; -1 if /proc cannot tell.
long statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Records the first delivery of input posted while a strip glides, to show it waited for the glide.
class QueuedInputWatch : public QObject {
public:
    std::set<const QEvent*> pending;
    std::function<void()> onFirstDelivery;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (pending.erase(event) > 0 && onFirstDelivery) {
            std::exchange(onFirstDelivery, nullptr)();
        }
        return false;
    }
};

// Calls `then` the first time `watched` is painted.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* watched, std::function<void()> then) : m_then(std::move(then))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_then) {
            watched->removeEventFilter(this);
            std::exchange(m_then, nullptr)();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

class SoakTest : public WindowFixture {
    Q_OBJECT

private:
    Dice dice{0};
    QImage tableBefore;         // the table-top bitmap as built
    QImage tableWithFrame;      // the same once the frame is drawn; null before
    bool frameClicked = false;  // "Rahmen" has run
    bool enlarged = false;      // the window has been made larger than its design size
    std::deque<QString> recent; // the last gestures, for the failure message
    std::map<QString, int> made;
    QueuedInputWatch queued;
    QString lateProblem; // found inside a gesture, reported after it

    bool isStrip(const QWidget* w) const
    {
        return std::find(form->Strips.begin(), form->Strips.end(), w) != form->Strips.end();
    }

    // What the pointer would hit at `p` (window coordinates); the window itself over bare area
    // and pictures, which have no window of their own.
    QWidget* targetAt(QPoint p) const
    {
        QWidget* child = form->childAt(p);
        return child ? child : form;
    }

    // Buttons that would end this window: the play stays away from them.
    bool endsTheWindow(const QWidget* w) const { return w == form->Button2 || w == form->Button3; }

    void note(const QString& what)
    {
        ++made[what.section(QLatin1Char(' '), 0, 0)];
        recent.push_back(what);
        if (recent.size() > 12) {
            recent.pop_front();
        }
    }

    static QString at(QPoint p) { return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y()); }

    // A point where `w` can be hit: mostly where it is the topmost control, otherwise any point of
    // it inside the window (whatever lies on top then gets the press). Empty if none is inside.
    std::optional<QPoint> pointOn(const QWidget* w, int inset = 0)
    {
        const QRect r =
            QRect(w->mapTo(form, QPoint(0, 0)), w->size()).adjusted(inset, inset, -inset, -inset) &
            form->rect();
        if (r.isEmpty()) {
            return std::nullopt;
        }
        QPoint p;
        for (int tries = 0; tries < 12; ++tries) {
            p = dice.pointIn(r);
            if (targetAt(p) == w) {
                break;
            }
        }
        return p;
    }

    // Somewhere to move the pointer during a drag: mostly inside the window, often far beyond one
    // of its edges.
    QPoint somewhere()
    {
        const QRect inside = form->rect();
        if (dice.chance(60)) {
            return dice.pointIn(inside);
        }
        const int far = 3000;
        switch (dice.between(0, 3)) {
        case 0:
            return {dice.between(-far, -1), dice.between(-far, inside.bottom() + far)};
        case 1:
            return {dice.between(inside.right() + 1, inside.right() + far),
                    dice.between(-far, inside.bottom() + far)};
        case 2:
            return {dice.between(-far, inside.right() + far), dice.between(-far, -1)};
        default:
            return {dice.between(-far, inside.right() + far),
                    dice.between(inside.bottom() + 1, inside.bottom() + far)};
        }
    }

    // Lets everything queued by the gesture run, as the event loop would once the child pauses.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // A left press at `p` (window coordinates), the pointer moved through `path` and released at
    // its end. Strips and the instructions text start the move loop on the press, which returns
    // only after the release: the moves are queued before the press. Other buttons may be pressed
    // and released on the way (the loop must ignore them); `lostRelease` ends with a move that no
    // longer holds the button, as when another program took the release.
    void leftDrag(QPoint p, const QList<QPoint>& path, bool otherButtons, bool lostRelease)
    {
        QWidget* target = targetAt(p);
        const QPoint local = target->mapFrom(form, p);
        if (!isStrip(target) && target != form->Memo1->viewport()) {
            // No move loop: the pressed control has the pointer until the release, wherever it
            // goes.
            QTest::mousePress(target, Qt::LeftButton, {}, local);
            for (const QPoint& q : path) {
                QTest::mouseMove(target, target->mapFrom(form, q));
            }
            QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(form, path.last()));
            return;
        }
        QTimer::singleShot(0, form, [this, path, otherButtons, lostRelease] {
            for (int i = 0; i < path.size(); ++i) {
                QTest::mouseMove(form, path[i]);
                if (otherButtons && i == 0) {
                    QTest::mousePress(form, Qt::RightButton, {}, path[i]);
                    QTest::mousePress(form, Qt::MiddleButton, {}, path[i]);
                    QTest::mouseRelease(form, Qt::MiddleButton, {}, path[i]);
                    QTest::mouseRelease(form, Qt::RightButton, {}, path[i]);
                }
            }
            if (lostRelease) {
                QMouseEvent gone(QEvent::MouseMove, path.last(), form->mapToGlobal(path.last()),
                                 Qt::NoButton, Qt::NoButton, {});
                QCoreApplication::sendEvent(form, &gone);
            }
            QTest::mouseRelease(form, Qt::LeftButton, {}, path.last());
        });
        QTest::mousePress(target, Qt::LeftButton, {}, local);
    }

    // ---- input as the window system delivers it ----
    //
    // Every gesture of the play is a list of steps sent through the window, as the platform sends
    // them: a press goes to whatever lies under the pointer, the moves and the release to what was
    // pressed, two presses close in time and place make a double click (and a right press on the
    // text its menu), keys go to the focused control or to an open menu.

    struct Step {
        enum class Kind { Move, Press, Release, LostRelease, Wheel, Key };
        Kind kind = Kind::Move;
        QPoint at;                             // window coordinates
        Qt::MouseButton button = Qt::NoButton; // Press, Release, LostRelease
        QPoint angle;                          // Wheel, in eighths of a degree
        int key = 0;                           // Key: pressed and released
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    using Steps = std::vector<Step>;

    static Step pointerStep(Step::Kind kind, QPoint p, Qt::MouseButton b = Qt::NoButton)
    {
        Step s;
        s.kind = kind;
        s.at = p;
        s.button = b;
        return s;
    }
    static Step moveTo(QPoint p) { return pointerStep(Step::Kind::Move, p); }
    static Step press(Qt::MouseButton b, QPoint p) { return pointerStep(Step::Kind::Press, p, b); }
    static Step release(Qt::MouseButton b, QPoint p)
    {
        return pointerStep(Step::Kind::Release, p, b);
    }
    static Step turn(QPoint p, QPoint angle)
    {
        Step s = pointerStep(Step::Kind::Wheel, p);
        s.angle = angle;
        return s;
    }
    static Step key(int k, const QString& text, Qt::KeyboardModifiers m = {})
    {
        Step s;
        s.kind = Step::Kind::Key;
        s.key = k;
        s.modifiers = m;
        s.text = text;
        return s;
    }

    // What the steps hold down, and what the play may therefore change.
    Qt::MouseButtons held;
    ulong clockMs = 0;                // timestamp of the last step
    QPoint lastPointer{-1, -1};       // where the last pointer step was
    QWidget* firstPressed = nullptr;  // what the first of the buttons held went down on
    bool pressedOnBare = false;       // ... and whether that was bare area
    bool moveLoopMayRun = false;      // ... and whether it was a left press that starts a move
    bool mustStretch = false;         // the pointer passed bare area: the pictures fill the window
    bool mayStretch = false;          // the pointer may have passed bare area (held at the edge)
    std::set<const QWidget*> mayMove; // strips and the instructions that a press reached
    int menusOpened = 0;
    // TEILOMAT_SOAK_TRACE=1 prints every step as it is delivered.
    const bool tracing = qEnvironmentVariableIsSet("TEILOMAT_SOAK_TRACE");

    // The strip or the instructions panel a press at `p` reaches, if any.
    QWidget* movableAt(QPoint p) const
    {
        for (QWidget* w = form->childAt(p); w && w != form; w = w->parentWidget()) {
            if (isStrip(w) || w == form->Panel29) {
                return w;
            }
        }
        return nullptr;
    }

    void noteMove(QPoint p)
    {
        const bool moved = p != lastPointer;
        lastPointer = p;
        bool bare = false;
        if (held == Qt::NoButton) {
            bare = form->IsBareArea(p);
        } else if (pressedOnBare) {
            bare = true; // the window has the pointer until the buttons are up, wherever it goes
        } else if (moveLoopMayRun) {
            // The move holds the pointer at the window's edge, and the pointer put back there may
            // be taken as a move of its own.
            const QRect r = form->rect();
            const QPoint kept(std::clamp(p.x(), r.left(), r.right()),
                              std::clamp(p.y(), r.top(), r.bottom()));
            mayStretch = mayStretch || form->IsBareArea(kept);
        }
        mayStretch = mayStretch || bare;
        mustStretch = mustStretch || (bare && moved);
    }

    void deliver(const Step& s)
    {
        if (tracing) {
            std::fprintf(stderr, "step %d (%d,%d) button %d angle (%d,%d) key %x held %d\n",
                         int(s.kind), s.at.x(), s.at.y(), int(s.button), s.angle.x(), s.angle.y(),
                         s.key, int(held));
        }
        QWindow* window = form->windowHandle();
        clockMs += 20;
        const QPointF local(s.at);
        const QPointF global = form->mapToGlobal(local);
        const int time = static_cast<int>(clockMs);
        switch (s.kind) {
        case Step::Kind::Move:
            noteMove(s.at);
            qt_handleMouseEvent(window, local, global, held, Qt::NoButton, QEvent::MouseMove, {},
                                time);
            break;
        case Step::Kind::Press:
            if (held == Qt::NoButton) {
                firstPressed = form->childAt(s.at);
                pressedOnBare = form->IsBareArea(s.at);
                moveLoopMayRun = s.button == Qt::LeftButton && movableAt(s.at);
            }
            if (QWidget* m = movableAt(s.at)) {
                mayMove.insert(m);
            }
            held |= s.button;
            lastPointer = s.at;
            qt_handleMouseEvent(window, local, global, held, s.button, QEvent::MouseButtonPress, {},
                                time);
            break;
        case Step::Kind::Release:
            held &= ~s.button;
            lastPointer = s.at;
            qt_handleMouseEvent(window, local, global, held, s.button, QEvent::MouseButtonRelease,
                                {}, time);
            break;
        case Step::Kind::LostRelease: {
            // Another program took the release: a move comes that no longer holds the button
            // (the platform would keep the button held, so the move is sent as it was meant).
            // The release itself arrives late, once the gesture is over.
            noteMove(s.at);
            QMouseEvent gone(QEvent::MouseMove, local, global, Qt::NoButton, held & ~s.button, {});
            QCoreApplication::sendEvent(form, &gone);
            break;
        }
        case Step::Kind::Wheel: {
            QWidget* target = form->childAt(s.at);
            target = target ? target : form;
            QWheelEvent wheel(target->mapFrom(form, local), global, QPoint(), s.angle, held, {},
                              Qt::NoScrollPhase, false);
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            qApp->notify(target, &wheel);
            break;
        }
        case Step::Kind::Key:
            qt_handleKeyEvent(window, QEvent::KeyPress, s.key, s.modifiers, s.text);
            qt_handleKeyEvent(window, QEvent::KeyRelease, s.key, s.modifiers, s.text);
            break;
        }
    }

    // Keeps the play away from what would end the window: a left press on "Ende" or "aufräumen"
    // is released away from the button (no click), and Space reaches them only after Tab moved the
    // focus on.
    void guard(Steps& steps, std::size_t i)
    {
        const Step& s = steps[i];
        if (s.kind == Step::Kind::Press && s.button == Qt::LeftButton) {
            QWidget* pressed = held == Qt::NoButton ? form->childAt(s.at) : firstPressed;
            if (endsTheWindow(pressed)) {
                const QRect face = pressed->geometry();
                for (std::size_t j = i + 1; j < steps.size(); ++j) {
                    if (steps[j].kind == Step::Kind::Release && steps[j].button == Qt::LeftButton) {
                        if (face.adjusted(-10, -10, 10, 10).contains(steps[j].at)) {
                            steps[j].at = QPoint(face.left() - 40, face.center().y());
                        }
                        break;
                    }
                }
            }
        }
        if (s.kind == Step::Kind::Key && s.key == Qt::Key_Space) {
            for (int n = 0; n < 6 && endsTheWindow(form->focusWidget()); ++n) {
                deliver(key(Qt::Key_Tab, QStringLiteral("\t")));
            }
        }
    }

    // A menu (the text's own) is closed, or one of its entries chosen, before the next step.
    void closeMenus()
    {
        for (int n = 0; n < 4 && QApplication::activePopupWidget(); ++n) {
            ++menusOpened;
            if (n == 3 || dice.chance(40)) {
                deliver(key(Qt::Key_Escape, QStringLiteral("\x1b")));
                continue;
            }
            const int downs = dice.between(0, 8);
            for (int d = 0; d < downs; ++d) {
                deliver(key(Qt::Key_Down, {}));
            }
            deliver(key(Qt::Key_Return, QStringLiteral("\r")));
        }
    }

    // Runs steps[from...]. A press may start a modal loop (a move, a menu) that returns only once
    // later steps have run: those run from inside it, on the loop's first turn.
    void runFrom(const std::shared_ptr<Steps>& steps, std::size_t from)
    {
        for (std::size_t i = from; i < steps->size(); ++i) {
            closeMenus();
            guard(*steps, i);
            const Step& s = (*steps)[i];
            if (s.kind != Step::Kind::Press) {
                deliver(s);
                continue;
            }
            auto done = std::make_shared<bool>(false);
            auto rest = [this, steps, i, done] {
                if (!std::exchange(*done, true)) {
                    runFrom(steps, i + 1);
                }
            };
            QTimer::singleShot(0, form, rest);
            deliver(s);
            rest();
            return;
        }
        closeMenus();
        // Whatever is still held goes up where the pointer is.
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton,
                                  Qt::ForwardButton}) {
            if (held & b) {
                deliver(release(b, lastPointer));
            }
        }
    }

    void play(Steps steps)
    {
        clockMs += 2000; // never a double click with the last gesture
        runFrom(std::make_shared<Steps>(std::move(steps)), 0);
    }

    // ---- where: every kind of target ----

    enum class Target { ShelfStrip, TableStrip, Button, Picture, TextShown, TextHidden, Bare, Any };

    struct Spot {
        QPoint at;
        QString name;
    };

    std::optional<Spot> spotOn(Target target)
    {
        switch (target) {
        case Target::ShelfStrip:
        case Target::TableStrip: {
            std::vector<int> found;
            for (const board::Strip& row : board::Catalogue) {
                const bool home = strip(row.number)->pos() == QPoint(row.homeLeft, row.homeTop);
                if (home == (target == Target::ShelfStrip)) {
                    found.push_back(row.number);
                }
            }
            if (found.empty()) {
                return std::nullopt;
            }
            const int number =
                found[static_cast<std::size_t>(dice.between(0, int(found.size()) - 1))];
            const auto p = pointOn(strip(number));
            if (!p) {
                return std::nullopt;
            }
            return Spot{*p, QStringLiteral("%1-strip-%2")
                                .arg(target == Target::ShelfStrip ? "shelf" : "table")
                                .arg(number)};
        }
        case Target::Button: {
            const std::array<vcl::TButton*, 5> buttons{form->Button1, form->Button2, form->Button3,
                                                       form->Button4, form->Button5};
            vcl::TButton* b = buttons[static_cast<std::size_t>(dice.between(0, 4))];
            const auto p = pointOn(b, 4);
            if (!p) {
                return std::nullopt;
            }
            return Spot{*p, b->objectName()};
        }
        case Target::Picture: {
            const std::array<vcl::TImage*, 3> pictures{form->Image1, form->Image2, form->Image3};
            vcl::TImage* image = pictures[static_cast<std::size_t>(dice.between(0, 2))];
            const QRect r = image->BoundsRect() & form->rect();
            for (int tries = 0; tries < 40 && !r.isEmpty(); ++tries) {
                const QPoint p = dice.pointIn(r);
                if (!form->childAt(p) && form->GraphicControlAt(p) == image) {
                    return Spot{p, image->objectName()};
                }
            }
            return std::nullopt;
        }
        case Target::TextShown: {
            if (form->Panel29->isHidden()) {
                return std::nullopt;
            }
            const auto p = pointOn(form->Memo1->viewport(), 2);
            if (!p) {
                return std::nullopt;
            }
            return Spot{*p, QStringLiteral("text")};
        }
        case Target::TextHidden: {
            const QRect r = form->Panel29->geometry() & form->rect();
            if (!form->Panel29->isHidden() || r.isEmpty()) {
                return std::nullopt;
            }
            return Spot{dice.pointIn(r), QStringLiteral("hidden-text")};
        }
        case Target::Bare: {
            for (int round = 0; round < 2; ++round) {
                for (int tries = 0; tries < 200; ++tries) {
                    const QPoint p = dice.pointIn(form->rect());
                    if (form->IsBareArea(p)) {
                        return Spot{p, QStringLiteral("bare")};
                    }
                }
                if (round == 0) {
                    if (const QString grown = enlarge(); !grown.isEmpty()) {
                        note(grown);
                    }
                }
            }
            return std::nullopt;
        }
        case Target::Any:
            break;
        }
        return Spot{dice.pointIn(form->rect()), QStringLiteral("anywhere")};
    }

    Target anyTarget()
    {
        const int roll = dice.between(1, 100);
        return roll <= 25   ? Target::TableStrip
               : roll <= 38 ? Target::ShelfStrip
               : roll <= 52 ? Target::Button
               : roll <= 62 ? Target::Picture
               : roll <= 77 ? Target::TextShown
               : roll <= 82 ? Target::TextHidden
               : roll <= 88 ? Target::Bare
                            : Target::Any;
    }

    Qt::MouseButton anyButton()
    {
        const int roll = dice.between(1, 100);
        return roll <= 45   ? Qt::LeftButton
               : roll <= 65 ? Qt::RightButton
               : roll <= 82 ? Qt::MiddleButton
               : roll <= 91 ? Qt::BackButton
                            : Qt::ForwardButton;
    }

    static QString buttonName(Qt::MouseButton b)
    {
        switch (b) {
        case Qt::LeftButton:
            return QStringLiteral("left");
        case Qt::RightButton:
            return QStringLiteral("right");
        case Qt::MiddleButton:
            return QStringLiteral("middle");
        case Qt::BackButton:
            return QStringLiteral("back");
        default:
            return QStringLiteral("forward");
        }
    }

    QList<QPoint> randomPath()
    {
        QList<QPoint> path;
        const int moves = dice.between(1, 6);
        for (int i = 0; i < moves; ++i) {
            path << somewhere();
        }
        return path;
    }

    // ---- gestures; each returns a description, or an empty string when it was left out ----

    // One, two or three clicks of any button.
    QString clicks(const Spot& spot)
    {
        const Qt::MouseButton b = anyButton();
        const int count = dice.between(1, 100) <= 60 ? 1 : dice.chance(50) ? 2 : 3;
        Steps steps{moveTo(spot.at)};
        for (int i = 0; i < count; ++i) {
            steps.push_back(press(b, spot.at));
            steps.push_back(release(b, spot.at));
        }
        ++made[QStringLiteral("button:") + buttonName(b)];
        play(std::move(steps));
        static const std::array<const char*, 3> kinds{"click", "double-click", "triple-click"};
        return QStringLiteral("%1 %2 on %3 at %4")
            .arg(QLatin1String(kinds[static_cast<std::size_t>(count - 1)]), buttonName(b),
                 spot.name, at(spot.at));
    }

    // Press, move (also far beyond the window), release, with any button. A left drag may have
    // other buttons pressed on the way (the move must ignore them) or lose its release to another
    // program.
    QString drag(const Spot& spot)
    {
        const Qt::MouseButton b = anyButton();
        const QList<QPoint> path = randomPath();
        const bool otherButtons = dice.chance(10);
        const bool lostRelease = b == Qt::LeftButton && dice.chance(5);
        Steps steps{moveTo(spot.at), press(b, spot.at)};
        for (int i = 0; i < path.size(); ++i) {
            steps.push_back(moveTo(path[i]));
            if (otherButtons && i == 0) {
                const Qt::MouseButton other =
                    b == Qt::LeftButton ? Qt::RightButton : Qt::LeftButton;
                steps.push_back(press(other, path[i]));
                steps.push_back(press(Qt::MiddleButton, path[i]));
                steps.push_back(release(Qt::MiddleButton, path[i]));
                steps.push_back(release(other, path[i]));
            }
        }
        steps.push_back(lostRelease ? pointerStep(Step::Kind::LostRelease, path.last(), b)
                                    : release(b, path.last()));
        ++made[QStringLiteral("button:") + buttonName(b)];
        play(std::move(steps));
        return QStringLiteral("drag %1 on %2 from %3 to %4%5%6")
            .arg(buttonName(b), spot.name, at(spot.at), at(path.last()),
                 otherButtons ? QStringLiteral(" +buttons") : QString(),
                 lostRelease ? QStringLiteral(" lost-release") : QString());
    }

    QString wheel(const Spot& spot)
    {
        static const std::array<std::pair<QPoint, const char*>, 4> turns{
            {{QPoint(0, 120), "up"},
             {QPoint(0, -120), "down"},
             {QPoint(120, 0), "left"},
             {QPoint(-120, 0), "right"}}};
        const auto& [angle, name] = turns[static_cast<std::size_t>(dice.between(0, 3))];
        const int notches = dice.between(1, 3);
        Steps steps{moveTo(spot.at)};
        for (int i = 0; i < notches; ++i) {
            steps.push_back(turn(spot.at, angle));
        }
        play(std::move(steps));
        return QStringLiteral("wheel %1x%2 on %3 at %4")
            .arg(QLatin1String(name))
            .arg(notches)
            .arg(spot.name, at(spot.at));
    }

    // What another program offers to paste: plain text, text with control characters, a large
    // text, rich text only, a picture only, or bytes of no known type.
    QString offerClipboard()
    {
        auto* data = new QMimeData;
        QString what;
        switch (dice.between(0, 5)) {
        case 0:
            data->setText(QStringLiteral("½ + ¼ = ¾, Größe, Übung"));
            what = QStringLiteral("text");
            break;
        case 1:
            data->setText(QString::fromUtf16(u"a\tb\r\nc\rd\0e\x1b[31mf\x7f", 17));
            what = QStringLiteral("control-text");
            break;
        case 2: {
            QString large;
            while (large.size() < 100000) {
                large += QString(dice.between(1, 120), QChar(u'a' + dice.between(0, 25)));
                large += QLatin1Char('\n');
            }
            data->setText(large);
            what = QStringLiteral("large-text");
            break;
        }
        case 3:
            data->setHtml(QStringLiteral("<p><b>Hälfte</b> &frac12;</p>"));
            what = QStringLiteral("html");
            break;
        case 4: {
            QImage picture(16, 16, QImage::Format_RGB32);
            picture.fill(Qt::green);
            data->setImageData(picture);
            what = QStringLiteral("image");
            break;
        }
        default:
            data->setData(QStringLiteral("application/octet-stream"), QByteArray(64, '\x01'));
            what = QStringLiteral("bytes");
            break;
        }
        QGuiApplication::clipboard()->setMimeData(data);
        ++made[QStringLiteral("clipboard:") + what];
        return what;
    }

    // Keys into whatever has the focus: letters, umlauts, Tab, Space, Enter, Escape, Delete and
    // the editing shortcuts.
    QString keys()
    {
        struct Key {
            int key;
            Qt::KeyboardModifiers modifiers;
            const char16_t* text;
            const char* name;
        };
        static const std::array<Key, 23> table{{
            {Qt::Key_Adiaeresis, {}, u"ä", "ä"},
            {Qt::Key_Odiaeresis, {}, u"ö", "ö"},
            {Qt::Key_Udiaeresis, {}, u"ü", "ü"},
            {Qt::Key_ssharp, {}, u"ß", "ß"},
            {Qt::Key_Adiaeresis, Qt::ShiftModifier, u"Ä", "Ä"},
            {Qt::Key_Tab, {}, u"\t", "Tab"},
            {Qt::Key_Backtab, Qt::ShiftModifier, u"", "Shift+Tab"},
            {Qt::Key_Space, {}, u" ", "Space"},
            {Qt::Key_Return, {}, u"\r", "Enter"},
            {Qt::Key_Enter, Qt::KeypadModifier, u"\r", "KP_Enter"},
            {Qt::Key_Escape, {}, u"\x1b", "Escape"},
            {Qt::Key_Delete, {}, u"\x7f", "Delete"},
            {Qt::Key_Backspace, {}, u"\b", "Backspace"},
            {Qt::Key_A, Qt::ControlModifier, u"\x01", "Ctrl+A"},
            {Qt::Key_C, Qt::ControlModifier, u"\x03", "Ctrl+C"},
            {Qt::Key_V, Qt::ControlModifier, u"\x16", "Ctrl+V"},
            {Qt::Key_X, Qt::ControlModifier, u"\x18", "Ctrl+X"},
            {Qt::Key_Z, Qt::ControlModifier, u"\x1a", "Ctrl+Z"},
            {Qt::Key_Y, Qt::ControlModifier, u"\x19", "Ctrl+Y"},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, u"\x1a", "Ctrl+Shift+Z"},
            {0, {}, nullptr, "letter"},
            {0, {}, nullptr, "letter"},
            {0, {}, nullptr, "letter"},
        }};
        QString offered;
        if (dice.chance(25)) {
            offered = QStringLiteral(" after offering ") + offerClipboard();
        }
        const QWidget* focus = form->focusWidget();
        const QString into = focus ? focus->objectName() : QStringLiteral("nothing");
        Steps steps;
        QStringList names;
        const int count = dice.between(1, 8);
        for (int i = 0; i < count; ++i) {
            const Key& k = table[static_cast<std::size_t>(dice.between(0, int(table.size()) - 1))];
            if (!k.text) {
                const int letter = dice.between(0, 25);
                const bool capital = dice.chance(20);
                const QChar c(char16_t((capital ? u'A' : u'a') + letter));
                steps.push_back(
                    key(Qt::Key_A + letter, c, capital ? Qt::ShiftModifier : Qt::NoModifier));
                names << c;
                ++made[QStringLiteral("key:letter")];
                continue;
            } else {
                steps.push_back(key(k.key, QString::fromUtf16(k.text), k.modifiers));
                names << QString::fromUtf8(k.name);
            }
            ++made[QStringLiteral("key:") + names.last()];
        }
        play(std::move(steps));
        return QStringLiteral("keys [%1] into %2%3")
            .arg(names.join(QLatin1Char(',')), into, offered);
    }

    QString glide()
    {
        const int number = dice.between(1, 28);
        vcl::TPanel* s = strip(number);
        const auto p = pointOn(s);
        if (!p || targetAt(*p) != s) {
            return {};
        }
        const int queuedPresses = dice.chance(35) ? dice.between(1, 3) : 0;
        std::optional<FirstPaint> whileGliding;
        if (queuedPresses > 0) {
            whileGliding.emplace(s, [this, s, queuedPresses] { queueInput(s, queuedPresses); });
        }
        play({moveTo(*p), press(Qt::RightButton, *p), release(Qt::RightButton, *p)});
        settleQueued();
        return QStringLiteral("glide strip %1 from %2 with %3 queued presses")
            .arg(number)
            .arg(at(*p))
            .arg(queuedPresses);
    }

    // Input the child makes while strip `s` hops home: it is posted as the window system would
    // queue it, and must reach the window only after the glide.
    void queueInput(vcl::TPanel* s, int presses)
    {
        const board::Strip* row = &board::Catalogue[static_cast<std::size_t>(
            std::find(form->Strips.begin(), form->Strips.end(), s) - form->Strips.begin())];
        queued.onFirstDelivery = [this, s, row] {
            if (s->geometry() !=
                QRect(row->homeLeft, row->homeTop, board::StubWidth, s->height())) {
                lateProblem = QStringLiteral("input made during the glide of strip %1 ran at %2, "
                                             "before the strip was home")
                                  .arg(row->number)
                                  .arg(at(s->pos()));
            }
        };
        const std::array<Qt::MouseButton, 3> buttons{Qt::LeftButton, Qt::RightButton,
                                                     Qt::MiddleButton};
        for (int i = 0; i < presses; ++i) {
            const QPoint p = dice.pointIn(form->rect());
            QWidget* target = targetAt(p);
            if (endsTheWindow(target)) {
                continue;
            }
            if (QWidget* m = movableAt(p)) {
                mayMove.insert(m);
            }
            const Qt::MouseButton button = buttons[static_cast<std::size_t>(dice.between(0, 2))];
            const QPoint local = target->mapFrom(form, p);
            const QPoint global = target->mapToGlobal(local);
            auto* pressed =
                new QMouseEvent(QEvent::MouseButtonPress, local, global, button, button, {});
            queued.pending.insert(pressed);
            QCoreApplication::postEvent(target, pressed);
            auto* released = new QMouseEvent(QEvent::MouseButtonRelease, local, global, button,
                                             Qt::NoButton, {});
            queued.pending.insert(released);
            QCoreApplication::postEvent(target, released);
        }
    }

    void settleQueued()
    {
        settle();
        if (!QTest::qWaitFor([this] { return queued.pending.empty(); }, 10000)) {
            lateProblem = QStringLiteral("input queued during a glide never arrived");
        }
        queued.pending.clear();
        queued.onFirstDelivery = nullptr;
    }

    // The pointer wanders without a button held, also beyond the window; over bare area the
    // pictures stretch.
    QString wander()
    {
        const int moves = dice.between(1, 4);
        Steps steps;
        for (int i = 0; i < moves; ++i) {
            steps.push_back(moveTo(dice.chance(80) ? dice.pointIn(form->rect()) : somewhere()));
        }
        const QPoint last = steps.back().at;
        play(std::move(steps));
        return QStringLiteral("wander to %1").arg(at(last));
    }

    // The window is made larger (never smaller: a strip dropped near the right edge of a large
    // window would otherwise be out of reach), then the pointer rests on bare area.
    QString enlarge()
    {
        const QSize now = form->size();
        if (now.width() >= LargestWindow.width() && now.height() >= LargestWindow.height()) {
            return {};
        }
        return enlargeTo(QSize(dice.between(now.width(), LargestWindow.width()),
                               dice.between(now.height(), LargestWindow.height())));
    }

    QString enlargeTo(const QSize& size)
    {
        enlarged = true;
        form->resize(size);
        if (!QTest::qWaitFor([&] { return form->size() == size; }, 5000)) {
            return QStringLiteral("enlarge to %1x%2 never happened")
                .arg(size.width())
                .arg(size.height());
        }
        std::optional<QPoint> bare;
        for (int tries = 0; tries < 200 && !bare; ++tries) {
            const QPoint p = dice.pointIn(form->rect());
            if (form->IsBareArea(p)) {
                bare = p;
            }
        }
        if (bare) {
            if (lastPointer == *bare) {
                play({moveTo(*bare + QPoint(bare->x() > 0 ? -1 : 1, 0))});
            }
            play({moveTo(*bare)});
            const QRect table(0, -4, 937, form->OuterHeight());
            const QRect wall(848, 0, form->OuterWidth(), form->OuterHeight());
            if (form->Image3->BoundsRect() != table || form->Image2->BoundsRect() != wall) {
                lateProblem = QStringLiteral("the pictures did not stretch to the %1x%2 window")
                                  .arg(form->OuterWidth())
                                  .arg(form->OuterHeight());
                return lateProblem;
            }
        }
        return QStringLiteral("enlarge to %1x%2, pointer on %3")
            .arg(size.width())
            .arg(size.height())
            .arg(bare ? at(*bare) : QStringLiteral("no bare area"));
    }

    QString oneGesture()
    {
        const int roll = dice.between(1, 100);
        if (roll <= 2) {
            return enlarge();
        }
        if (roll <= 7) {
            return wander();
        }
        if (roll <= 12) {
            return glide();
        }
        if (roll <= 24) {
            return keys();
        }
        const Target target = anyTarget();
        const auto spot = spotOn(target);
        if (!spot) {
            return {};
        }
        const QString kind = spot->name.contains(QLatin1String("-strip-"))
                                 ? spot->name.section(QLatin1Char('-'), 0, 1)
                                 : spot->name;
        ++made[QStringLiteral("on:") + kind];
        if (roll <= 54) {
            return clicks(*spot);
        }
        if (roll <= 90) {
            return drag(*spot);
        }
        return wheel(*spot);
    }

    // ---- invariants ----

    QString brokenInvariant() const
    {
        if (!form->isVisible() || vcl::Application->Terminated()) {
            return QStringLiteral("the window is gone");
        }
        if (QWidget::mouseGrabber() || QGuiApplication::mouseButtons() != Qt::NoButton) {
            return QStringLiteral("the pointer is still held after the gesture");
        }
        const QRect client = form->rect();
        const QString caption1 = QString::fromStdString(form->Panel1->Caption());
        const bool valuesShown = !caption1.isEmpty();
        const QString wantButton =
            valuesShown ? QStringLiteral("ohne Werte") : QStringLiteral("Werte");
        if (form->Button1->text() != wantButton) {
            return QStringLiteral("Button1 reads \"%1\" while strip 1 reads \"%2\"")
                .arg(form->Button1->text(), caption1);
        }
        for (const board::Strip& row : board::Catalogue) {
            const vcl::TPanel* s = strip(row.number);
            const int height = board::info(row.kind).height;
            const bool home =
                s->pos() == QPoint(row.homeLeft, row.homeTop) && s->width() == board::StubWidth;
            if (s->height() != height || (!home && s->width() != board::expandedWidth(row.kind))) {
                return QStringLiteral("strip %1 is %2x%3 at %4")
                    .arg(row.number)
                    .arg(s->width())
                    .arg(s->height())
                    .arg(at(s->pos()));
            }
            if (!s->geometry().intersects(client)) {
                return QStringLiteral("strip %1 at %2 lies wholly outside the %3x%4 window")
                    .arg(row.number)
                    .arg(at(s->pos()))
                    .arg(client.width())
                    .arg(client.height());
            }
            const QString label = valuesShown ? QString::fromUtf8(board::label(row.kind).data(),
                                                                  board::label(row.kind).size())
                                              : QString();
            const QString caption = QString::fromStdString(s->Caption());
            if (caption != label) {
                return QStringLiteral("strip %1 reads \"%2\" while values are %3")
                    .arg(row.number)
                    .arg(caption, valuesShown ? "shown" : "hidden");
            }
        }
        if (!form->Panel29->isHidden() && !form->Panel29->geometry().intersects(client)) {
            return QStringLiteral("the instructions lie wholly outside the window at %1")
                .arg(at(form->Panel29->pos()));
        }
        const QImage& table = form->Image3->Picture()->Pixels();
        if (table != (frameClicked ? tableWithFrame : tableBefore)) {
            return frameClicked ? QStringLiteral("the frame did not stay as drawn")
                                : QStringLiteral("the table top changed without the frame");
        }
        const QRect shelf = form->Image1->BoundsRect();
        const QRect top = form->Image3->BoundsRect();
        const QRect wall = form->Image2->BoundsRect();
        // A stretch takes the window's outer height, which here has no frame: a window enlarged
        // only in width may make the pictures a little shorter than drawn, never shorter than the
        // design's client area, which the window never goes below.
        if (shelf != QRect(952, 275, 324, 281) || top.topLeft() != QPoint(0, -4) ||
            top.width() != 937 || top.height() < 559 || wall.topLeft() != QPoint(848, 0) ||
            wall.width() < 449 || wall.height() < 559) {
            return QStringLiteral("the pictures moved or shrank");
        }
        // At the design size the pictures cover the whole window: there is no bare area to stretch
        // them.
        if (!enlarged && (top.height() != 569 || wall.size() != QSize(449, 569))) {
            return QStringLiteral("the pictures stretched although the window was never enlarged");
        }
        return lateProblem;
    }

    // What a gesture may change, taken before it: every strip's and the instructions' place.
    struct Before {
        std::vector<QRect> places;
        QRect table, wall;
    };

    Before before()
    {
        held = Qt::NoButton;
        mayMove.clear();
        mustStretch = mayStretch = false;
        Before b{{}, form->Image3->BoundsRect(), form->Image2->BoundsRect()};
        for (const vcl::TPanel* s : form->Strips) {
            b.places.push_back(s->geometry());
        }
        b.places.push_back(form->Panel29->geometry());
        return b;
    }

    // Whether the window still answers: its event loop turns, nothing modal is left open.
    static QString answers()
    {
        auto turned = std::make_shared<bool>(false);
        QTimer::singleShot(0, qApp, [turned] { *turned = true; });
        if (!QTest::qWaitFor([turned] { return *turned; }, 10000)) {
            return QStringLiteral("the event loop stopped turning");
        }
        if (QWidget* popup = QApplication::activePopupWidget()) {
            return QStringLiteral("a menu (%1) stayed open").arg(popup->metaObject()->className());
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            return QStringLiteral("a modal window (%1) stayed open")
                .arg(modal->metaObject()->className());
        }
        return {};
    }

    // What the gesture changed that it could not have: a strip or the instructions moved that no
    // press reached, the pictures stretched although the pointer never passed bare area, or they
    // did not although it did.
    QString changedWithoutCause(const Before& b) const
    {
        for (std::size_t i = 0; i < b.places.size(); ++i) {
            const QWidget* w =
                i < form->Strips.size() ? static_cast<QWidget*>(form->Strips[i]) : form->Panel29;
            if (w->geometry() != b.places[i] && !mayMove.count(w)) {
                return QStringLiteral("%1 went from %2 %3x%4 to %5 %6x%7 without a press on it")
                    .arg(w->objectName(), at(b.places[i].topLeft()))
                    .arg(b.places[i].width())
                    .arg(b.places[i].height())
                    .arg(at(w->pos()))
                    .arg(w->width())
                    .arg(w->height());
            }
        }
        const QRect table = form->Image3->BoundsRect();
        const QRect wall = form->Image2->BoundsRect();
        const bool stretched = table == QRect(0, -4, 937, form->OuterHeight()) &&
                               wall == QRect(848, 0, form->OuterWidth(), form->OuterHeight());
        if ((table != b.table || wall != b.wall) && !mayStretch) {
            return QStringLiteral("the pictures stretched (table %1 high, wall %2x%3) although "
                                  "the pointer never passed bare area")
                .arg(table.height())
                .arg(wall.width())
                .arg(wall.height());
        }
        if (mustStretch && !stretched) {
            return QStringLiteral("the pointer passed bare area, yet the pictures (table %1 "
                                  "high, wall %2x%3) do not fill the %4x%5 window")
                .arg(table.height())
                .arg(wall.width())
                .arg(wall.height())
                .arg(form->OuterWidth())
                .arg(form->OuterHeight());
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        qApp->installEventFilter(&queued);
        // Every menu the play opens makes the offscreen platform say what it cannot do.
        static QtMessageHandler passOn = nullptr;
        passOn = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context,
                                           const QString& message) {
            if (type == QtWarningMsg &&
                (message == QLatin1String("This plugin does not support raise()") ||
                 message == QLatin1String("This plugin does not support grabbing the keyboard"))) {
                return;
            }
            passOn(type, context, message);
        });
    }

    void init() { OpenWindow(); }

    // The background stretches only for the window's bare area. A drag begun on a picture never
    // stretches it, wherever the pointer goes while the button is held: beyond the window's edges
    // or over bare area.
    void dragsBegunOnPicturesLeaveThemAlone_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("away");
        QTest::addColumn<bool>("stretches");
        const QSize design(1295, 559);
        const QSize large(1600, 800);
        QTest::newRow("table top, out left")
            << design << QPoint(400, 300) << QPoint(-300, 300) << false;
        QTest::newRow("table top, out below")
            << design << QPoint(400, 300) << QPoint(400, 900) << false;
        QTest::newRow("wall, out above")
            << design << QPoint(1000, 100) << QPoint(1000, -200) << false;
        QTest::newRow("shelf, out right")
            << design << QPoint(1100, 530) << QPoint(2000, 530) << false;
        QTest::newRow("table top, over bare area")
            << large << QPoint(400, 300) << QPoint(1500, 700) << false;
        QTest::newRow("bare area, out right")
            << large << QPoint(1500, 700) << QPoint(1900, 700) << true;
    }

    void dragsBegunOnPicturesLeaveThemAlone()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, press);
        QFETCH(QPoint, away);
        QFETCH(bool, stretches);
        form->resize(size);
        QTRY_COMPARE(form->size(), size);
        QCOMPARE(form->childAt(press), nullptr);
        QTest::mousePress(form, Qt::LeftButton, {}, press);
        QTest::mouseMove(form, (press + away) / 2);
        QTest::mouseMove(form, away);
        QTest::mouseRelease(form, Qt::LeftButton, {}, away);
        const QSize wall =
            stretches ? QSize(form->OuterWidth(), form->OuterHeight()) : QSize(449, 569);
        QCOMPARE(form->Image2->BoundsRect(), QRect(QPoint(848, 0), wall));
        QCOMPARE(form->Image3->BoundsRect().height(), wall.height());
    }

    // A move ends with the release, although the move loop returns only once the events at hand
    // have been delivered: input that follows at once is no longer the move's. The pointer moving
    // on leaves the strip where it was released, and a right press on another strip sends that one
    // home.
    void inputRightAfterTheReleaseIsNotTheMoves()
    {
        vcl::TPanel* dragged = strip(5);
        vcl::TPanel* other = strip(1);
        leftDrag(other->pos() + QPoint(5, 5), {QPoint(300, 300)}, false, false);
        QCOMPARE(other->pos(), QPoint(295, 295));
        const QPoint grip(10, 10);
        const QPoint releasedAt(600, 100);
        QTimer::singleShot(0, form, [this, other, releasedAt] {
            QTest::mouseMove(form, releasedAt);
            QTest::mouseRelease(form, Qt::LeftButton, {}, releasedAt);
            // Still within the move loop's turn.
            QTest::mouseMove(form, QPoint(50, 50));
            QTest::mouseClick(other, Qt::RightButton, {}, QPoint(5, 5));
        });
        QTest::mousePress(dragged, Qt::LeftButton, {}, grip);
        QCOMPARE(dragged->pos(), releasedAt - grip);
        QCOMPARE(other->geometry(), QRect(1000, 354, board::StubWidth, 40));
    }

    // A left press may reach a strip through the grip of another button held since a press on
    // it, with the pointer anywhere, even far beyond the window. The strip then comes to the
    // pointer, which the move holds inside the window: it never lands out of reach.
    void leftPressThroughAnotherButtonsGripKeepsTheStripInReach_data()
    {
        QTest::addColumn<Qt::MouseButton>("first");
        QTest::addColumn<QPoint>("leftDownAt");
        QTest::addColumn<QPoint>("releasedAt");
        QTest::newRow("middle, far left") << Qt::MiddleButton << QPoint(-800, 300) << QPoint(-5, 9);
        QTest::newRow("right, far above")
            << Qt::RightButton << QPoint(400, -2000) << QPoint(3000, 200);
        QTest::newRow("back, below right")
            << Qt::BackButton << QPoint(2500, 1500) << QPoint(2500, 1500);
        QTest::newRow("forward, inside")
            << Qt::ForwardButton << QPoint(100, 100) << QPoint(300, 200);
    }

    void leftPressThroughAnotherButtonsGripKeepsTheStripInReach()
    {
        QFETCH(Qt::MouseButton, first);
        QFETCH(QPoint, leftDownAt);
        QFETCH(QPoint, releasedAt);
        vcl::TPanel* s = strip(5);
        const QPoint on = s->geometry().center();
        play({moveTo(on), press(first, on), moveTo(leftDownAt), press(Qt::LeftButton, leftDownAt),
              moveTo(QPoint(600, 300)), moveTo(releasedAt), release(Qt::LeftButton, releasedAt),
              release(first, releasedAt)});
        settle();
        const QRect r = form->rect();
        const QPoint held(std::clamp(releasedAt.x(), r.left(), r.right()),
                          std::clamp(releasedAt.y(), r.top(), r.bottom()));
        QVERIFY2(s->geometry().contains(held),
                 qPrintable(QStringLiteral("strip 5 at %1 %2x%3, the pointer held at %4")
                                .arg(at(s->pos()))
                                .arg(s->width())
                                .arg(s->height())
                                .arg(at(held))));
        QCOMPARE(s->width(), board::expandedWidth(board::Catalogue[4].kind));
    }

    // A press that a control takes (a strip, a button) is no drag begun on the window's bare area,
    // whatever an earlier press was on: the moves while its button is held never stretch the
    // pictures. (Here the earlier press is on the few rows at the bottom that the stretched table
    // top leaves bare, then the window grows again.)
    void dragBegunOnAControlNeverStretchesThePictures_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("strip, middle") << "Panel1" << Qt::MiddleButton;
        QTest::newRow("strip, right") << "Panel1" << Qt::RightButton;
        // Found by random play (seed 797115019): a button's press never reaches the window.
        QTest::newRow("button, left") << "Button4" << Qt::LeftButton;
    }

    void dragBegunOnAControlNeverStretchesThePictures()
    {
        QFETCH(QString, control);
        QFETCH(Qt::MouseButton, button);
        enlargeTo(QSize(1600, 800));
        const QPoint bare(300, 798);
        QVERIFY(form->IsBareArea(bare));
        play({moveTo(bare), press(Qt::BackButton, bare), release(Qt::BackButton, bare)});
        form->resize(1700, 900);
        QTRY_COMPARE(form->size(), QSize(1700, 900));
        const QRect wall = form->Image2->BoundsRect();
        auto* pressed = form->findChild<QWidget*>(control);
        QVERIFY(pressed);
        const QPoint on = pressed->geometry().center();
        const QPoint table(300, 300);
        // A button takes the first move off its face (it lets go of its look of being down) and
        // leaves the next ones to the window.
        play({moveTo(on), press(button, on), moveTo(table), moveTo(table + QPoint(10, 10)),
              release(button, table + QPoint(10, 10))});
        settle();
        QCOMPARE(form->Image2->BoundsRect(), wall);
    }

    // Memory in the largest window the play makes, its pictures stretched to it: the pictures and
    // the window's buffer are then as large as they ever get, so two such readings differ only by
    // what the play itself kept.
    long rssAtLargestWindow()
    {
        if (form->size() != LargestWindow) {
            const QString done = enlargeTo(LargestWindow);
            if (!done.contains(QStringLiteral(", pointer on "))) {
                lateProblem = done; // it says what went wrong
            }
        }
        settle();
        form->repaint();
        // Freed heap that malloc still holds is not kept by the play: hand it back first, so the
        // reading counts what is alive.
        ::malloc_trim(0);
        return statusKiB("VmRSS");
    }

    void randomPlay()
    {
        tableBefore = form->Image3->Picture()->Pixels().copy();
        connect(form->Button4, &QPushButton::clicked, this, [this] {
            frameClicked = true;
            if (tableWithFrame.isNull()) {
                tableWithFrame = form->Image3->Picture()->Pixels().copy();
                // The frame's sides, divider, top and bottom are black in the picture's pixels.
                for (const QPoint p : {QPoint(60, 80), QPoint(620, 80), QPoint(340, 80),
                                       QPoint(200, 10), QPoint(200, 150)}) {
                    if (tableWithFrame.pixel(p) != qRgb(0, 0, 0)) {
                        lateProblem = QStringLiteral("no frame line at %1").arg(at(p));
                    }
                }
            }
        });

        const quint64 seed = seedFromEnvironment();
        const int gestures = gesturesFromEnvironment();
        dice = Dice(seed);
        qInfo("soak: seed %llu (replay with TEILOMAT_SOAK_SEED=%llu), %d gestures",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed),
              gestures);

        QElapsedTimer clock;
        clock.start();
        long rssAtTenth = -1;
        int count = 0;
        int tries = 0;
        while (count < gestures) {
            QVERIFY2(++tries < gestures * 4, "too many gestures were left out");
            const Before was = before();
            const QString what = oneGesture();
            if (what.isEmpty()) {
                continue;
            }
            ++count;
            note(what);
            settle();
            QString broken = answers();
            if (broken.isEmpty()) {
                broken = brokenInvariant();
            }
            if (broken.isEmpty()) {
                broken = changedWithoutCause(was);
            }
            if (!broken.isEmpty()) {
                QString last;
                for (const QString& g : recent) {
                    last += QStringLiteral("\n  ") + g;
                }
                QFAIL(qPrintable(QStringLiteral("seed %1, after gesture %2: %3\nlast gestures:%4")
                                     .arg(seed)
                                     .arg(count)
                                     .arg(broken, last)));
            }
            if (count == gestures / 10) {
                rssAtTenth = rssAtLargestWindow();
            }
        }
        const long rssAtEnd = rssAtLargestWindow();
        QString counts;
        for (const auto& [kind, n] : made) {
            counts += QStringLiteral(" %1=%2").arg(kind).arg(n);
        }
        qInfo("soak: %d gestures in %.1f s, %d menus opened:%s", count, clock.elapsed() / 1000.0,
              menusOpened, qPrintable(counts));
        qInfo("soak: VmRSS %ld KiB after the first tenth, %ld KiB at the end (%+ld KiB); peak "
              "VmHWM %ld KiB; window %dx%d",
              rssAtTenth, rssAtEnd, rssAtEnd - rssAtTenth, statusKiB("VmHWM"), form->width(),
              form->height());
        QVERIFY(rssAtTenth > 0 && rssAtEnd > 0);
        if (RssIsMeaningful) {
            QVERIFY2(rssAtEnd - rssAtTenth <= RssGrowthLimitKiB,
                     qPrintable(QStringLiteral("memory grew by %1 KiB during the play (seed %2)")
                                    .arg(rssAtEnd - rssAtTenth)
                                    .arg(seed)));
        }
    }
};

int main(int argc, char* argv[])
{
    vcl::TApplication application(argc, argv, "TEILOMAT_READY_FD");
    vcl::Application->Initialize();
    SoakTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "soak_test.moc"
