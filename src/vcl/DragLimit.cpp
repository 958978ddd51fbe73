#include "vcl/DragLimit.h"

#include <algorithm>

namespace vcl::detail {

namespace {

// What of a dragged control always stays inside the window, a side (all of a smaller control).
constexpr int KeptInside = 8;

} // namespace

QPoint ClampTo(const QRect& area, QPoint p)
{
    return {std::clamp(p.x(), area.left(), area.right()),
            std::clamp(p.y(), area.top(), area.bottom())};
}

QPoint DragLimit(const QRect& area, QSize control, QPoint grip, QPoint pointer)
{
    const QPoint topLeft = ClampTo(area, pointer) - grip;
    const int keptX = std::min(KeptInside, control.width());
    const int keptY = std::min(KeptInside, control.height());
    return {
        std::clamp(topLeft.x(), area.left() + keptX - control.width(), area.right() + 1 - keptX),
        std::clamp(topLeft.y(), area.top() + keptY - control.height(), area.bottom() + 1 - keptY)};
}

} // namespace vcl::detail
