#pragma once
// The program's icon: the installed theme's when there is one, else the copy built into the
// program, so a build folder shows it in the title bar and the about box too.

#include <QIcon>

QIcon ProgramIcon();
