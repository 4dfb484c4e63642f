#include "viewer/program_icon.h"

#include <QImageReader>
#include <QPixmap>

// Q_INIT_RESOURCE declares its initialiser at the enclosing scope, so not in a namespace.
static void programIcon_InitResource()
{
    Q_INIT_RESOURCE(program_icon);
}

QIcon ProgramIcon()
{
    programIcon_InitResource();
    QIcon built;
    // Read as the PNGs they are: a file handed to the icon, even with its format named, is
    // probed by every image plugin, and Qt Svg is loaded with its own.
    for (int size : { 16, 32, 48, 64, 128 }) {
        QImageReader reader(QString(":/viewer/icon/%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        built.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return QIcon::fromTheme("works.velmora.artvane", built);
}
