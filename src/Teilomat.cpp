// Teilomat: fraction strips for children to lay out and compare.
#include "Texts.h"
#include "Unit1.h"
#include "board/Rules.h"
#include "vcl/Application.h"
#include "vcl/ScreenScale.h"

#include <cstdio>
#include <string_view>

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
    // The whole window on the screen, at the desktop's scale where it fits.
    vcl::ChooseScreenScale([](qreal desktop, QSize room) {
        return board::windowScale(desktop, {room.width(), room.height()});
    });
    if (!vcl::Application->CreateForm(Form1)) {
        return 1;
    }
    return vcl::Application->Run();
}
