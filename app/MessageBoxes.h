#pragma once

#include <QString>
#include <string>

class QDialog;
class QWidget;

// The program's message boxes: a QMessageBox with the caption, the text, the warning icon for
// MB_ICONEXCLAMATION and OK or OK + Cancel. Window thread only.
class MessageBoxes {
  public:
    // Shows the box over owner (none for nullptr) and returns IDOK or IDCANCEL when it is
    // answered or closed. While it is open, owner's window takes no input but for the widgets
    // marked with SetClosesWhileBoxOpen, and it can still be closed: the toolkit's own
    // modality would hold back even the window system's close until the box is answered.
    static int Show(QWidget* owner, const std::string& text, const std::string& caption,
                    unsigned flags);
    // A dialog of the program's own shown as the boxes are (the window can still close, and
    // closing ends it as Cancel): IDOK when it was accepted, IDCANCEL otherwise.
    static int ShowDialog(QWidget* owner, QDialog& dialog);
    // The window is closing: every box still open goes, as if answered Cancel.
    static void CloseAll();
    // A widget that takes its input while a box is open over its window (the Close button).
    static void SetClosesWhileBoxOpen(QWidget* widget);

    // "\r\n" and a lone "\r" become the line break the toolkit shows.
    static QString DisplayText(const std::string& text);
};
