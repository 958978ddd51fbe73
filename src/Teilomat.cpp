// Teilomat: fraction strips for children to lay out and compare.
#include "Unit1.h"
#include "vcl/Application.h"

int main(int argc, char* argv[])
{
    // A new instance started by "aufräumen" says through this variable where to report that its
    // window is ready.
    vcl::TApplication application(argc, argv, "TEILOMAT_READY_FD");
    vcl::Application->Initialize();
    if (!vcl::Application->CreateForm(Form1)) {
        return 1;
    }
    return vcl::Application->Run();
}
