// Teilomat: fraction strips for children to lay out and compare.
#include "Unit1.h"
#include "vcl/Application.h"

int main(int argc, char* argv[])
{
    vcl::TApplication application(argc, argv);
    vcl::Application->Initialize();
    if (!vcl::Application->CreateForm(Form1)) {
        return 1;
    }
    return vcl::Application->Run();
}
