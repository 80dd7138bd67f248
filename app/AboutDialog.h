#pragma once

#include <QDialog>

class QLabel;

// The About box: the program's icon, its name (in the language of the user's locale, tested
// afresh each time the box opens), "Version " and the project's version, the maker's line and OK.
class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Sets the caption and the name line; returns true.
    bool OnInitDialog();

    QLabel* m_name = nullptr;  // IDC_ABOUT_NAME
};
