#pragma once

#include <QString>
#include <string>
#include <vector>

class QWidget;

// The program's message boxes: a QMessageBox with the caption, the text, the warning icon for
// MB_ICONEXCLAMATION and OK or OK + Cancel. Every box is recorded; tests answer boxes in
// advance so that none waits for a user. Window thread only.
class MessageBoxes {
  public:
    struct Shown {
        QString text;
        QString caption;
        unsigned flags;
    };

    // Shows the box modally over owner (none for nullptr) and returns IDOK or IDCANCEL.
    static int Show(QWidget* owner, const std::string& text, const std::string& caption,
                    unsigned flags);

    // The next box is not shown: it is recorded and answered with `answer` (IDOK, IDCANCEL).
    static void SetNextAnswer(int answer);
    // Every box from now on is answered at once with `answer` (0 switches that off).
    static void SetAutoAnswer(int answer);
    static std::vector<Shown> TakeShown();

    // "\r\n" and a lone "\r" become the line break the toolkit shows.
    static QString DisplayText(const std::string& text);
};
