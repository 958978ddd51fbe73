// Teilomat: fraction strips for children to lay out and compare.
#include "Texts.h"
#include "Unit1.h"
#include "board/Rules.h"
#include "vcl/Application.h"
#include "vcl/ScreenScale.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// Board view, for classroom whiteboards and projectors: the window as large as the screen allows.
// The menu's "Teilomat (Tafel)" sets TEILOMAT_VIEW=board; "aufräumen" hands the environment on,
// so the new instance shows the same view. Any other value is noted and shows the normal view.
bool boardViewWanted()
{
    const char* view = std::getenv("TEILOMAT_VIEW");
    if (view == nullptr || *view == '\0') {
        return false;
    }
    if (std::string_view(view) == "board") {
        return true;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(Texts::UnknownView.size()),
                 Texts::UnknownView.data());
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    // A new instance started by "aufräumen" says through this variable where to report that its
    // window is ready.
    vcl::TApplication application(argc, argv, "TEILOMAT_READY_FD");
    if (application.StartupProblem() != vcl::TStartupProblem::None) {
        std::string_view why = Texts::NoDisplay;
        if (application.StartupProblem() == vcl::TStartupProblem::NoWaylandPlatform) {
            why = Texts::NoWaylandPlatform;
        } else if (application.StartupProblem() == vcl::TStartupProblem::TooFewColours) {
            why = Texts::TooFewColours;
        }
        std::fprintf(stderr, "%.*s\n", static_cast<int>(why.size()), why.data());
        return 1;
    }
    vcl::Application->Initialize();
    // The whole window on the screen, at the desktop's scale where it fits. Board view grows from
    // there as far as the screen allows.
    // A screen smaller than the program needs (it is cut even at the smallest factor) is worth a
    // line on standard error. The last choice is the one taken: it saw the window manager's frame
    // whenever the window could be cut.
    const bool fillScreen = boardViewWanted();
    bool cut = false;
    vcl::ChooseScreenScale([fillScreen, &cut](qreal desktop, QSize room) {
        const board::layout::Size size{room.width(), room.height()};
        const double scale = board::windowScale(desktop, size, fillScreen);
        cut = board::cutOff(scale, size);
        return scale;
    });
    if (cut) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(Texts::ScreenTooSmall.size()),
                     Texts::ScreenTooSmall.data());
    }
    if (!vcl::Application->CreateForm(Form1)) {
        return 1;
    }
    return vcl::Application->Run();
}
