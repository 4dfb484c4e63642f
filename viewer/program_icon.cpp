#include "viewer/program_icon.h"

// Q_INIT_RESOURCE declares its initialiser at the enclosing scope, so not in a namespace.
static void programIcon_InitResource()
{
    Q_INIT_RESOURCE(program_icon);
}

QIcon ProgramIcon()
{
    programIcon_InitResource();
    QIcon built;
    for (int size : { 16, 32, 48, 64, 128 })
        built.addFile(QString(":/viewer/icon/%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme("works.velmora.artvane", built);
}
