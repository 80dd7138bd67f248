#pragma once

#include <QIcon>

// The program's icon (32 x 32 and 16 x 16), built into the program.
QIcon ProgramIcon();
