// The bare Qt baseline: Teilomat's window the way any Qt 6 Widgets program would show it.
#include "bare/BareWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    BareWindow window;
    window.show();
    return QApplication::exec();
}
