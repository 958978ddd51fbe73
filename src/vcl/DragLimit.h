#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace vcl::detail {

// `p` moved to the nearest point of `area`.
QPoint ClampTo(const QRect& area, QPoint p);

// Where a control dragged by a contact (the mouse, a finger, a pen) at `pointer` goes, gripped at
// `grip` (its own coordinates), `pointer` and the result in the parent's client coordinates: the
// point that follows the contact never leaves `area`, the parent's client area, and of the control
// at least 8 × 8 pixels (all of a smaller one) stay inside it. Held by its corner pixel, a control
// could otherwise be dropped with one pixel in sight, where no child's finger takes it again.
QPoint DragLimit(const QRect& area, QSize control, QPoint grip, QPoint pointer);

} // namespace vcl::detail
