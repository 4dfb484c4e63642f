// The yardstick for start-up: a Qt Widgets program that shows one window and ends once it has
// been drawn, as artvane and setup do under VELMORA_EXIT_AFTER_FIRST_PAINT.

#include "platform/ui/first_paint_exit.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    qputenv("VELMORA_EXIT_AFTER_FIRST_PAINT", "1");
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Hello, world"));
    window.resize(640, 480);
    FirstPaintExit::Install(window);
    window.show();
    return app.exec();
}
