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

void say(std::string_view line)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

std::string_view startupProblemText(vcl::TStartupProblem problem)
{
    switch (problem) {
    case vcl::TStartupProblem::NoWaylandPlatform:
        return Texts::NoWaylandPlatform;
    case vcl::TStartupProblem::TooFewColours:
        return Texts::TooFewColours;
    case vcl::TStartupProblem::NoSuchScreen:
        return Texts::NoSuchScreen;
    case vcl::TStartupProblem::UnknownPlatform:
        return Texts::UnknownPlatform;
    case vcl::TStartupProblem::None:
    case vcl::TStartupProblem::NoDisplay:
        break;
    }
    return Texts::NoDisplay;
}

} // namespace

int main(int argc, char* argv[])
{
    // A new instance started by "aufräumen" says through this variable where to report that its
    // window is ready.
    vcl::TApplication application(argc, argv, "TEILOMAT_READY_FD");
    if (application.IgnoredScaleFactor()) {
        say(Texts::BadScaleFactor);
    }
    if (application.StartupProblem() != vcl::TStartupProblem::None) {
        say(startupProblemText(application.StartupProblem()));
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
    const int code = vcl::Application->Run();
    if (vcl::Application->WindowLost()) {
        say(Texts::WindowLost);
    }
    return code;
}
