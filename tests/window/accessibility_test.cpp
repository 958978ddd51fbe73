// The window as assistive technology sees it, offscreen: the names, roles, states and
// descriptions Qt's accessibility interfaces give, and the events that tell a screen reader of
// each change.
#include "TouchScreen.h"
#include "Unit1.h"
#include "WindowFixture.h"
#include "vcl/Application.h"

#include <QAccessible>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtTest>
#include <vector>

namespace {

// One event as a screen reader would get it, with the place its object had right then.
struct Heard {
    QAccessible::Event type;
    // Compared only by address, never dereferenced.
    QObject* object;
    // Taken at the moment of the event, because the interface's rect follows the widget as it
    // moves on; empty when the event carries no interface.
    QRect rect;
};

// Points at the test's vector only between initTestCase and cleanupTestCase; while null, Hear
// drops events.
std::vector<Heard>* g_heard = nullptr;

void Hear(QAccessibleEvent* event)
{
    if (g_heard) {
        QAccessibleInterface* iface = event->accessibleInterface();
        g_heard->push_back({event->type(), event->object(), iface ? iface->rect() : QRect()});
    }
}

// Global rectangle, the coordinate system QAccessibleInterface::rect uses: a widget at client
// (300, 200) in a window whose client origin is at global (10, 30) gives (310, 230) with the
// widget's size.
QRect onScreen(const QWidget* widget)
{
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

} // namespace

class AccessibilityTest : public WindowFixture {
    Q_OBJECT

private:
    std::vector<Heard> heard;

    // The tests compare these pointers with ==, which relies on Qt returning the same cached
    // interface for the same object.
    static QAccessibleInterface* of(QObject* object)
    {
        return QAccessible::queryAccessibleInterface(object);
    }

    std::vector<Heard> heardOf(QObject* object, QAccessible::Event type) const
    {
        std::vector<Heard> found;
        // Keeps arrival order, so front() is the earliest matching event and back() the latest.
        for (const Heard& h : heard) {
            if (h.object == object && h.type == type) {
                found.push_back(h);
            }
        }
        return found;
    }

    // The window's children by role and name, in the order assistive technology lists them.
    QStringList childList() const
    {
        QAccessibleInterface* window = of(form);
        QStringList list;
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* child = window->child(i);
            // The role is printed as its number, so expected entries are built with
            // QString::number or arg on the role.
            list << QStringLiteral("%1 %2").arg(child->role()).arg(child->text(QAccessible::Name));
        }
        return list;
    }

private slots:
    void initTestCase()
    {
        // Set before the handler is installed so no event is lost in between.
        g_heard = &heard;
        QAccessible::installUpdateHandler(&Hear);
        // As when a screen reader has asked: only then does Qt hand on the events (Qt's own
        // accessibility tests switch it on the same way).
        QPlatformAccessibility* platform =
            QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform);
        platform->setActive(true);
        QVERIFY(QAccessible::isActive());
    }
    void cleanupTestCase()
    {
        // The handler goes first, so Hear is never called after g_heard is cleared.
        QAccessible::installUpdateHandler(nullptr);
        g_heard = nullptr;
    }
    void init()
    {
        OpenWindow();
        // Cleared after OpenWindow so events from building and showing the window are not counted.
        heard.clear();
    }

    // The window lists its pictures first (they lie beneath everything), then its controls bottom
    // to top, each of them named; every child knows its place in the list.
    void windowListsEveryControlNamed()
    {
        QAccessibleInterface* window = of(form);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Teilomat"));
        // Three pictures, 28 strips, five buttons and one pane: indices 0–2 are pictures, 3 the
        // first button, 4–31 strips, 32–36 the rest.
        QCOMPARE(window->childCount(), 3 + 28 + 5 + 1);
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* child = window->child(i);
            QVERIFY2(child && child->isValid(), qPrintable(QString::number(i)));
            QCOMPARE(child->parent(), window);
            QCOMPARE(window->indexOfChild(child), i);
            QVERIFY2(!child->text(QAccessible::Name).isEmpty(),
                     qPrintable(QStringLiteral("child %1 has no name").arg(i)));
            QVERIFY2(child->role() != QAccessible::Client,
                     qPrintable(QStringLiteral("child %1 is a bare filler").arg(i)));
        }
        const QStringList list = childList();
        const auto graphic = QString::number(QAccessible::Graphic);
        QCOMPARE(list.mid(0, 3),
                 QStringList({graphic + " Wand", graphic + " Regal", graphic + " Tischplatte"}));
        QCOMPARE(list.at(3), QStringLiteral("%1 Ende").arg(QAccessible::Button));
        QCOMPARE(list.at(3 + 1), graphic + " ganzer Streifen");
        // Strip n lies at index 3 + n, so strip 19 is at 22.
        QCOMPARE(list.at(3 + 1 + 18), graphic + " Viertel-Streifen"); // strip 19
        // mid(32) takes the last five children, indices 32 to 36.
        QCOMPARE(list.mid(32),
                 QStringList({QStringLiteral("%1 Werte").arg(QAccessible::Button),
                              QStringLiteral("%1 aufräumen").arg(QAccessible::Button),
                              QStringLiteral("%1 Rahmen").arg(QAccessible::Button),
                              QStringLiteral("%1 Anleitung").arg(QAccessible::Pane),
                              QStringLiteral("%1 Anleitung").arg(QAccessible::Button)}));
    }

    void stripIsAMovableGraphicNamedByKind_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // The whole strip's value carries a space on each side, unlike the fractions; the
        // comparison is exact.
        QTest::newRow("1 whole") << 1 << "ganzer Streifen"
                                 << " 1 ";
        QTest::newRow("3 whole") << 3 << "ganzer Streifen"
                                 << " 1 ";
        QTest::newRow("5 half") << 5 << "halber Streifen"
                                << "1/2";
        QTest::newRow("12 half") << 12 << "halber Streifen"
                                 << "1/2";
        QTest::newRow("13 third") << 13 << "Drittel-Streifen"
                                  << "1/3";
        // Strip 19 lies between the thirds 13 and 20, so this row shows the name follows each
        // strip's kind, not a range of numbers.
        QTest::newRow("19 quarter among the thirds") << 19 << "Viertel-Streifen"
                                                     << "1/4";
        QTest::newRow("20 third") << 20 << "Drittel-Streifen"
                                  << "1/3";
        QTest::newRow("28 quarter") << 28 << "Viertel-Streifen"
                                    << "1/4";
    }
    void stripIsAMovableGraphicNamedByKind()
    {
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QAccessibleInterface* iface = of(strip(number));
        QCOMPARE(iface->role(), QAccessible::Graphic);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description), QString());
        QVERIFY(iface->state().movable);
        QVERIFY(!iface->state().focusable); // no tab stop
        QCOMPARE(iface->rect(), onScreen(strip(number)));

        // The value, while values show, is the description; its changes are told.
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(iface->text(QAccessible::Description), value);
        // One event per toggle: the count goes from 1 after showing values to 2 after hiding them.
        QCOMPARE(heardOf(strip(number), QAccessible::DescriptionChanged).size(), 1u);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(iface->text(QAccessible::Description), QString());
        QCOMPARE(heardOf(strip(number), QAccessible::DescriptionChanged).size(), 2u);
        QCOMPARE(iface->text(QAccessible::Name), name);
    }

    void valuesButtonIsRenamedAndSaysSo()
    {
        QAccessibleInterface* button = of(form->Button1);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Werte"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("ohne Werte"));
        // Exactly one NameChanged for the single click.
        QCOMPARE(heardOf(form->Button1, QAccessible::NameChanged).size(), 1u);
    }

    void picturesCoverWhatTheClientAreaShowsOfThem()
    {
        const QPoint origin = form->mapToGlobal(QPoint(0, 0));
        struct Row {
            vcl::TImage* image;
            const char* name;
            QRect rect; // client coordinates
        };
        for (const Row& row : {Row{form->Image3, "Tischplatte", {0, 0, 937, 559}},
                               Row{form->Image2, "Wand", {848, 0, 447, 559}},
                               Row{form->Image1, "Regal", {952, 275, 324, 281}}}) {
            QAccessibleInterface* iface = of(row.image);
            QVERIFY(iface && iface->isValid());
            QCOMPARE(iface->role(), QAccessible::Graphic);
            QCOMPARE(iface->text(QAccessible::Name), QString::fromUtf8(row.name));
            // Rows are given in client coordinates and shifted by the window's global origin to
            // match rect().
            QCOMPARE(iface->rect(), row.rect.translated(origin));
            QVERIFY(!iface->state().invisible);
            QCOMPARE(iface->childCount(), 0);
        }
        // The shelf's hint describes it, as a tool tip describes a widget.
        QCOMPARE(of(form->Image1)->text(QAccessible::Description),
                 QStringLiteral("Rechtsklick zum Zurücklegen!"));
    }

    void pointFindsTheTopmostControl()
    {
        QAccessibleInterface* window = of(form);
        const auto at = [&](QPoint client) {
            const QPoint p = form->mapToGlobal(client);
            // childAt takes global coordinates, hence the mapping in at().
            QAccessibleInterface* found = window->childAt(p.x(), p.y());
            return found ? found->object() : nullptr;
        };
        QCOMPARE(at({300, 300}), form->Image3);  // table top
        // At x 900 the table top (0–936) and the wall (848–1294) overlap; the table top must win.
        QCOMPARE(at({900, 100}), form->Image3);  // where it overlaps the wall, it lies above
        QCOMPARE(at({1000, 100}), form->Image2); // wall
        QCOMPARE(at({1100, 280}), form->Image1); // bare shelf
        QCOMPARE(at({1150, 370}), strip(5));     // a stub in the shelf
        QCOMPARE(at({200, 200}), form->Image3);  // the hidden instructions are not there
        QTest::mouseClick(form->Button5, Qt::LeftButton);
        // Once Button5 shows the panel, the point that found the table top now finds the panel.
        QCOMPARE(at({200, 200}), form->Panel29);
    }

    void instructionsAreNamedPaneAndText()
    {
        QAccessibleInterface* panel = of(form->Panel29);
        QCOMPARE(panel->role(), QAccessible::Pane);
        QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Anleitung"));
        QVERIFY(panel->state().invisible);
        QVERIFY(panel->state().movable);
        QAccessibleInterface* text = of(form->Memo1);
        QCOMPARE(text->role(), QAccessible::EditableText);
        QCOMPARE(text->text(QAccessible::Name), QStringLiteral("Anleitungstext"));
        // The text belongs to the panel, not directly to the window.
        QCOMPARE(text->parent(), panel);
        QTest::mouseClick(form->Button5, Qt::LeftButton);
        QVERIFY(!panel->state().invisible);
        QCOMPARE(panel->rect(), onScreen(form->Panel29));
    }

    // A drag in the move loop tells of every place the strip goes, the last being where it lies.
    void draggedStripReportsItsPlaces()
    {
        vcl::TPanel* half = strip(5);
        const QList<QPoint> path{{1000, 300}, {700, 250}, {310, 210}};
        // Queued before mousePress because the press enters the move loop and returns only after
        // release; the timer fires inside that loop and makes the moves and the release.
        QTimer::singleShot(0, form, [this, path] {
            for (const QPoint& p : path) {
                QTest::mouseMove(form, p);
            }
            QTest::mouseRelease(form, Qt::LeftButton, {}, path.last());
        });
        QTest::mousePress(half, Qt::LeftButton, {}, {10, 10});
        // The release at (310, 210) minus the grip (10, 10) gives the top left (300, 200); 180 is
        // the grown width.
        QCOMPARE(half->geometry(), QRect(300, 200, 180, 33));

        const std::vector<Heard> moves = heardOf(half, QAccessible::LocationChanged);
        // At least one event per path point plus one for growing at the press.
        QVERIFY2(moves.size() >= static_cast<std::size_t>(path.size()) + 1,
                 qPrintable(QString::number(moves.size())));
        // The first event already has the grown size, so the growth came before any move.
        QCOMPARE(moves.front().rect.size(), QSize(180, 33)); // it grew first
        QCOMPARE(moves.back().rect, onScreen(half));
        // Only the strip moved.
        for (const Heard& h : heard) {
            QVERIFY(h.type != QAccessible::LocationChanged || h.object == half);
        }
    }

    // Two fingers dragging two strips at once: each strip tells of every place it goes, the last
    // being where it lies; nothing else moves.
    void stripsDraggedByFingersReportTheirPlaces()
    {
        TouchScreen screen;
        screen.attach(form);
        vcl::TPanel* half = strip(5);
        vcl::TPanel* quarter = strip(22);
        screen.frame({{1, {QEventPoint::State::Pressed, half->pos() + QPoint(10, 10)}},
                      {2, {QEventPoint::State::Pressed, quarter->pos() + QPoint(10, 10)}}});
        screen.frame({{1, {QEventPoint::State::Updated, {700, 250}}},
                      {2, {QEventPoint::State::Updated, {700, 350}}}});
        // Separate frames move one finger at a time while TouchScreen reports the other as
        // stationary.
        screen.frame({{1, {QEventPoint::State::Updated, {310, 210}}}});
        screen.frame({{2, {QEventPoint::State::Updated, {310, 260}}}});
        screen.frame({{1, {QEventPoint::State::Released, {310, 210}}},
                      {2, {QEventPoint::State::Released, {310, 260}}}});
        QCOMPARE(half->geometry(), QRect(300, 200, 180, 33));
        // The release at (310, 260) minus the grip (10, 10) gives (300, 250).
        QCOMPARE(quarter->geometry(), QRect(300, 250, 90, 29));
        for (vcl::TPanel* s : {half, quarter}) {
            const std::vector<Heard> moves = heardOf(s, QAccessible::LocationChanged);
            // Each strip had two moves of its own, plus at least one more event, hence three or
            // more.
            QVERIFY2(moves.size() >= 3, qPrintable(QString::number(moves.size())));
            QCOMPARE(moves.back().rect, onScreen(s));
        }
        for (const Heard& h : heard) {
            QVERIFY(h.type != QAccessible::LocationChanged || h.object == half ||
                    h.object == quarter);
        }
    }

    // The glide home tells of every hop as it is shown, and of the stub at home.
    void glideReportsEveryHop()
    {
        vcl::TPanel* whole = strip(1);
        // The checks follow directly, so the glide must have ended by the time mousePress returns.
        QTest::mousePress(whole, Qt::RightButton, {}, {5, 5});
        QList<int> lefts;
        for (const Heard& h : heardOf(whole, QAccessible::LocationChanged)) {
            // Consecutive events with the same left collapse into one, so repeated reports of one
            // hop count once.
            if (lefts.isEmpty() || lefts.back() != form->mapFromGlobal(h.rect.topLeft()).x()) {
                lefts << form->mapFromGlobal(h.rect.topLeft()).x();
            }
        }
        // Five hops 100 pixels apart, then the stub's place at home.
        QCOMPARE(lefts, QList<int>({400, 500, 600, 700, 800, 1000}));
        QCOMPARE(heardOf(whole, QAccessible::LocationChanged).back().rect, onScreen(whole));
    }
};

int main(int argc, char* argv[])
{
    vcl::TApplication application(argc, argv, "TEILOMAT_READY_FD");
    // Initialized before the test object is built, since every init() creates the window through
    // Application->CreateForm.
    vcl::Application->Initialize();
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "accessibility_test.moc"
