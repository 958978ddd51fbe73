// Random play on the real window, offscreen: thousands of seeded gestures a child could make, with
// the window's invariants checked after every one and the memory compared between the first tenth
// of the play and its end; and, before it, the few fixed cases in which such play went wrong.
//
// Replay a run with TEILOMAT_SOAK_SEED=<the printed seed>; TEILOMAT_SOAK_GESTURES=<n> sets how many
// gestures are made (the sanitizer build makes fewer).
#include "Unit1.h"
#include "board/Rules.h"
#include "vcl/Application.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>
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

quint64 seedFromEnvironment()
{
    bool ok = false;
    const quint64 given = qEnvironmentVariable("TEILOMAT_SOAK_SEED").toULongLong(&ok, 0);
    return ok ? given : QRandomGenerator::system()->generate64();
}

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

// The same numbers from the same seed on every platform: plain arithmetic on the engine's output,
// not the standard library's distributions, whose algorithms differ between libraries.
class Dice {
public:
    explicit Dice(quint64 seed) : m_engine(seed) {}

    int between(int low, int high) // inclusive
    {
        const auto span = static_cast<quint64>(static_cast<qint64>(high) - low + 1);
        return low + static_cast<int>(m_engine() % span);
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
    QPoint pointIn(const QRect& r)
    {
        return {between(r.left(), r.right()), between(r.top(), r.bottom())};
    }

private:
    std::mt19937_64 m_engine;
};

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

class SoakTest : public QObject {
    Q_OBJECT

private:
    TForm1* form = nullptr;
    Dice dice{0};
    QImage tableBefore;         // the table-top bitmap as built
    QImage tableWithFrame;      // the same once the frame is drawn; null before
    bool frameClicked = false;  // "Rahmen" has run
    bool enlarged = false;      // the window has been made larger than its design size
    std::deque<QString> recent; // the last gestures, for the failure message
    std::map<QString, int> made;
    QueuedInputWatch queued;
    QString lateProblem; // found inside a gesture, reported after it

    vcl::TPanel* strip(int number) const
    {
        return form->Strips.at(static_cast<std::size_t>(number - 1));
    }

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

    // A press and release of `button` at `p`, delivered to whatever lies there.
    void click(QPoint p, Qt::MouseButton button)
    {
        QWidget* target = targetAt(p);
        QTest::mouseClick(target, button, {}, target->mapFrom(form, p));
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

    QString dragStrip()
    {
        const int number = dice.between(1, 28);
        const auto p = pointOn(strip(number));
        if (!p || endsTheWindow(targetAt(*p))) {
            return {};
        }
        const QList<QPoint> path = randomPath();
        const bool otherButtons = dice.chance(10);
        const bool lostRelease = dice.chance(5);
        leftDrag(*p, path, otherButtons, lostRelease);
        return QStringLiteral("drag strip %1 from %2 to %3%4%5")
            .arg(number)
            .arg(at(*p), at(path.last()), otherButtons ? QStringLiteral(" +buttons") : QString(),
                 lostRelease ? QStringLiteral(" lost-release") : QString());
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
        click(*p, Qt::RightButton);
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
            const Qt::MouseButton button = buttons[static_cast<std::size_t>(dice.between(0, 2))];
            const QPoint local = target->mapFrom(form, p);
            const QPoint global = target->mapToGlobal(local);
            auto* press =
                new QMouseEvent(QEvent::MouseButtonPress, local, global, button, button, {});
            queued.pending.insert(press);
            QCoreApplication::postEvent(target, press);
            auto* release = new QMouseEvent(QEvent::MouseButtonRelease, local, global, button,
                                            Qt::NoButton, {});
            queued.pending.insert(release);
            QCoreApplication::postEvent(target, release);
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

    QString middlePress()
    {
        const int number = dice.between(1, 28);
        const auto p = pointOn(strip(number));
        if (!p || endsTheWindow(targetAt(*p))) {
            return {};
        }
        click(*p, Qt::MiddleButton);
        return QStringLiteral("middle strip %1 at %2").arg(number).arg(at(*p));
    }

    QString pressButton(vcl::TButton* button, const char* what)
    {
        const auto p = pointOn(button, 4);
        if (!p || endsTheWindow(targetAt(*p))) {
            return {};
        }
        leftDrag(*p, {*p}, false, false);
        return QStringLiteral("%1 at %2").arg(QLatin1String(what), at(*p));
    }

    QString dragInstructions()
    {
        if (form->Panel29->isHidden()) {
            return {};
        }
        const auto p = pointOn(form->Memo1->viewport(), 2);
        if (!p || endsTheWindow(targetAt(*p))) {
            return {};
        }
        const QList<QPoint> path = randomPath();
        leftDrag(*p, path, false, false);
        return QStringLiteral("instructions-drag from %1 to %2").arg(at(*p), at(path.last()));
    }

    // Any button anywhere, as a child pokes about.
    QString poke()
    {
        const QPoint p = dice.pointIn(form->rect());
        if (endsTheWindow(targetAt(p))) {
            return {};
        }
        switch (dice.between(0, 2)) {
        case 0:
            leftDrag(p, randomPath(), false, false);
            return QStringLiteral("poke-left at %1").arg(at(p));
        case 1:
            click(p, Qt::RightButton);
            return QStringLiteral("poke-right at %1").arg(at(p));
        default:
            click(p, Qt::MiddleButton);
            return QStringLiteral("poke-middle at %1").arg(at(p));
        }
    }

    // The pointer wanders without a button held; over bare area the pictures stretch.
    QString wander()
    {
        const int moves = dice.between(1, 4);
        QPoint p;
        for (int i = 0; i < moves; ++i) {
            p = dice.pointIn(form->rect());
            QTest::mouseMove(form, p);
        }
        return QStringLiteral("wander to %1").arg(at(p));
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
            if (!form->childAt(p) && !form->GraphicControlAt(p)) {
                bare = p;
            }
        }
        if (bare) {
            if (QCursor::pos() == form->mapToGlobal(*bare)) {
                QTest::mouseMove(form, *bare + QPoint(bare->x() > 0 ? -1 : 1, 0));
            }
            QTest::mouseMove(form, *bare);
            const QRect table(0, -4, 937, form->OuterHeight());
            const QRect wall(848, 0, form->OuterWidth(), form->OuterHeight());
            if (form->Image3->BoundsRect() != table || form->Image2->BoundsRect() != wall) {
                return QStringLiteral("the pictures did not stretch to the %1x%2 window")
                    .arg(form->OuterWidth())
                    .arg(form->OuterHeight());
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
        if (roll <= 36) {
            return dragStrip();
        }
        if (roll <= 46) {
            return glide();
        }
        if (roll <= 50) {
            return middlePress();
        }
        if (roll <= 58) {
            return pressButton(form->Button1, "values");
        }
        if (roll <= 62) {
            return pressButton(form->Button4, "frame");
        }
        if (roll <= 69) {
            return pressButton(form->Button5, "instructions");
        }
        if (roll <= 79) {
            return dragInstructions();
        }
        if (roll <= 91) {
            return poke();
        }
        if (roll <= 99) {
            return wander();
        }
        return enlarge();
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

private slots:
    void initTestCase() { qApp->installEventFilter(&queued); }

    // A fresh window for every test.
    void init()
    {
        QVERIFY(vcl::Application->CreateForm(Form1));
        form = Form1;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }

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
            const QString what = oneGesture();
            if (what.isEmpty()) {
                continue;
            }
            ++count;
            note(what);
            settle();
            const QString broken = brokenInvariant();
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
        qInfo("soak: %d gestures in %.1f s:%s", count, clock.elapsed() / 1000.0,
              qPrintable(counts));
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
