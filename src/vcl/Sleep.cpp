#include "vcl/Sleep.h"

#include "vcl/Form.h"

#include <QApplication>
#include <chrono>
#include <thread>

namespace vcl {

void Sleep(int ms)
{
    // What changed is painted first, synchronously: input stays queued until the caller returns
    // to the event loop, as it would while the thread sleeps. Each window keeps what changed in it
    // (TForm::Changed), so only that is painted, not the whole window: a whole window costs about
    // 2 ms under X11, a tenth of a glide's hop.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* form = dynamic_cast<TForm*>(window); form && form->isVisible()) {
            form->PaintChanged();
        }
    }
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

} // namespace vcl
