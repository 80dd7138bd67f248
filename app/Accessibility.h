#pragma once

class QLabel;

// What the desktop's accessibility bus sees of the window beyond the toolkit's own reading.
// Once per application; later calls do nothing.
//  - A label marked by MarkAsStatusLine is a status bar, named by its whole text, so that a
//    reader speaks each change of it.
//  - An address field is a group named by its label, its four parts text fields.
//  - A password edit gives the bus no text events and no caret moves: what is typed in it
//    reaches no accessibility client.
void InstallAccessibility();

// The label is the window's status line (see InstallAccessibility).
void MarkAsStatusLine(QLabel* label);
