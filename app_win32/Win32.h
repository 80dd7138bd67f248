#pragma once

// The window system's headers for the window's code. Their language macros (LANG_ENGLISH,
// LANG_JAPANESE) share their names with the program's language indexes, which the window uses
// and the system's values never are.
#include <windows.h>
// The common controls' header needs the system's declared first.
#include <commctrl.h>

#undef LANG_ENGLISH
#undef LANG_JAPANESE
