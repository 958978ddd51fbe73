#include "vcl/Accessible.h"

#include "vcl/Form.h"
#include "vcl/Image.h"
#include "vcl/Panel.h"
#include "vcl/Text.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QEvent>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace vcl {

namespace {

// Where SetAccessibleRole leaves its choice, for the factory to find. The name and description
// of a picture control sit in properties named as a widget's, which set the widget's own.
constexpr const char* RoleProperty = "vclAccessibleRole";
constexpr const char* MovableProperty = "vclAccessibleMovable";
constexpr const char* NameProperty = "accessibleName";
constexpr const char* DescriptionProperty = "accessibleDescription";

// A panel with the role it was given (a plain widget's until then), movable where the user drags
// it about. Both are read at each question: Qt makes a control's interface as soon as anything
// about it changes, which may be before its role is set.
class PanelInterface : public QAccessibleWidget {
public:
    explicit PanelInterface(TPanel* panel) : QAccessibleWidget(panel) {}

    QAccessible::Role role() const override
    {
        const QVariant role = widget()->property(RoleProperty);
        return role.isValid() ? static_cast<QAccessible::Role>(role.toInt())
                              : QAccessibleWidget::role();
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.movable = widget()->property(MovableProperty).toBool();
        return state;
    }
};

// A picture control: a graphic with no children, painted by its form, so its place is the form's
// client area it covers.
class PictureInterface : public QAccessibleObject {
public:
    explicit PictureInterface(TImage* image) : QAccessibleObject(image) {}

    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(Form());
    }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QWindow* window() const override
    {
        const TForm* form = Form();
        return form ? form->windowHandle() : nullptr;
    }

    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const TForm* form = Form();
        state.invisible = !form || !form->isVisible();
        state.offscreen = rect().isEmpty();
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        const auto* image = Image();
        if (!image) {
            return {};
        }
        switch (kind) {
        case QAccessible::Name:
            return image->property(NameProperty).toString();
        case QAccessible::Description: {
            // Like a widget's, the description falls back to the tool tip: the hint.
            const QString description = image->property(DescriptionProperty).toString();
            return description.isEmpty() && image->ShowHint() ? image->Hint() : description;
        }
        default:
            return {};
        }
    }
    // In screen coordinates, clipped to the client area: what of the picture can be seen.
    QRect rect() const override
    {
        const TImage* image = Image();
        const TForm* form = Form();
        if (!image || !form) {
            return {};
        }
        const QRect seen = image->BoundsRect() & form->rect();
        return seen.isEmpty() ? QRect() : QRect(form->mapToGlobal(seen.topLeft()), seen.size());
    }

private:
    TImage* Image() const { return static_cast<TImage*>(object()); }
    TForm* Form() const
    {
        const TImage* image = Image();
        return image ? dynamic_cast<TForm*>(image->parent()) : nullptr;
    }
};

// A window: a frame named by its title, whose children are its picture controls (beneath
// everything, first) followed by its child widgets in stacking order, bottom to top.
class FormInterface : public QAccessibleWidget {
public:
    explicit FormInterface(TForm* form) : QAccessibleWidget(form, QAccessible::Window) {}

    int childCount() const override
    {
        return static_cast<int>(Pictures().size()) + QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<TImage*> pictures = Pictures();
        const int count = static_cast<int>(pictures.size());
        if (index < 0) {
            return nullptr;
        }
        if (index < count) {
            return QAccessible::queryAccessibleInterface(pictures[static_cast<std::size_t>(index)]);
        }
        return QAccessibleWidget::child(index - count);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child) {
            return -1;
        }
        const std::vector<TImage*> pictures = Pictures();
        const auto found = std::find(pictures.begin(), pictures.end(), child->object());
        if (found != pictures.end()) {
            return static_cast<int>(found - pictures.begin());
        }
        const int index = QAccessibleWidget::indexOfChild(child);
        return index < 0 ? -1 : index + static_cast<int>(pictures.size());
    }
    // The topmost visible child at the screen point (x, y): children come bottom to top.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = childCount() - 1; i >= 0; --i) {
            QAccessibleInterface* candidate = child(i);
            if (candidate && candidate->isValid() && !candidate->state().invisible &&
                candidate->rect().contains(x, y)) {
                return candidate;
            }
        }
        return nullptr;
    }

private:
    std::vector<TImage*> Pictures() const
    {
        std::vector<TImage*> pictures;
        for (QObject* child : widget()->children()) {
            if (auto* image = dynamic_cast<TImage*>(child)) {
                pictures.push_back(image);
            }
        }
        return pictures;
    }
};

// Only fully built controls of ours get an interface: while a widget is destroyed, its class is
// already plain QWidget, and Qt's own factory knows how to leave such a widget alone.
QAccessibleInterface* MakeInterface(const QString& /*className*/, QObject* object)
{
    if (auto* form = dynamic_cast<TForm*>(object)) {
        return new FormInterface(form);
    }
    if (auto* image = dynamic_cast<TImage*>(object)) {
        return new PictureInterface(image);
    }
    if (auto* panel = dynamic_cast<TPanel*>(object)) {
        return new PanelInterface(panel);
    }
    return nullptr;
}

// Tells assistive technology where its control went after each move and resize.
class LocationReporter : public QObject {
public:
    explicit LocationReporter(QWidget& control) : QObject(&control)
    {
        control.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only while assistive technology listens: otherwise Qt would still make the control's
        // interface just to drop the event, at every step of every drag and glide.
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
            QAccessible::isActive()) {
            QAccessibleEvent moved(watched, QAccessible::LocationChanged);
            QAccessible::updateAccessibility(&moved);
        }
        return false;
    }
};

void Tell(QObject& control, QAccessible::Event what)
{
    QAccessibleEvent event(&control, what);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void InstallAccessibleInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(&MakeInterface);
        return true;
    }();
    (void)installed;
}

namespace {

// A widget keeps the text itself and tells of the change; a picture control, no widget, keeps it
// as a property its interface reads, and the change is told here.
void SetAccessibleText(QObject& control, std::string_view value,
                       void (QWidget::*widgetSetter)(const QString&), const char* property,
                       QAccessible::Event changed)
{
    InstallAccessibleInterfaces();
    const QString text = ToQString(value);
    if (auto* widget = qobject_cast<QWidget*>(&control)) {
        (widget->*widgetSetter)(text);
    } else if (control.property(property).toString() != text) {
        control.setProperty(property, text);
        Tell(control, changed);
    }
}

} // namespace

void SetAccessibleName(QObject& control, std::string_view name)
{
    SetAccessibleText(control, name, &QWidget::setAccessibleName, NameProperty,
                      QAccessible::NameChanged);
}

void SetAccessibleDescription(QObject& control, std::string_view description)
{
    SetAccessibleText(control, description, &QWidget::setAccessibleDescription, DescriptionProperty,
                      QAccessible::DescriptionChanged);
}

void SetAccessibleRole(TPanel& panel, QAccessible::Role role, bool movable)
{
    InstallAccessibleInterfaces();
    const bool first = !panel.property(RoleProperty).isValid();
    panel.setProperty(RoleProperty, static_cast<int>(role));
    panel.setProperty(MovableProperty, movable);
    if (first) {
        new LocationReporter(panel);
    }
}

} // namespace vcl
