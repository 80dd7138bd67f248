#pragma once

#include <QDialog>
#include <QIcon>
#include <map>
#include <memory>

#include "app/WindowUiPort.h"
#include "window/DialogPresenter.h"

class FocusRing;
class QLineEdit;
class QTimer;
class QMenu;
class QToolButton;
class QTreeWidget;

// Window-system commands of the window menu, with the values the window system gives them.
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_MAXIMIZE = 0xF030;
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_RESTORE = 0xF120;

// The main window: one modal dialog over the dialog's logic (DialogPresenter, which owns the
// camera table, the core that works on it and the three address fields); it creates the widgets,
// hands every user action to the handlers and lays itself out.
class CTr_g2_ip_searchDlg : public QDialog, public DialogPresenter {
    Q_OBJECT
  public:
    explicit CTr_g2_ip_searchDlg(QWidget* parent = nullptr, DialogServices services = {});
    ~CTr_g2_ip_searchDlg() override;

    // Initialises the window and runs it until it closes.
    int DoModal();

    // The initialisation steps in order; false when the socket library failed to start (the
    // window then stays open with what had been set up so far).
    bool OnInitDialog();
    void DoDataExchangeToWindow();
    void DoDataExchangeFromWindow() override;

    // The window's own handlers, in the order of ConnectHandlers (the rest are the presenter's).
    void OnSysCommand(unsigned id);
    void OnPasswordChange();
    void OnSize(int cx, int cy);
    void OnListRightClick();
    // Shift+F10 or the menu key on the list: the popup at the selected row.
    void OnListMenuKey();
    void OnCommand(int id);

    QWidget* Control(int id) const;
    QTreeWidget* ListControl() const { return m_listCtrl; }
    QMenu* WindowMenu() const { return m_windowMenu; }
    WindowUiPort& Ui() { return *m_ui; }
    // The character the password edit shows for each typed character.
    QChar PasswordMaskChar() const;

    QTreeWidget* m_listCtrl = nullptr;
    QIcon m_hIcon;

  public slots:
    void accept() override;
    void reject() override;

  protected:
    void CloseMessageBoxes() override;
    void BeginClosingPort() override;
    void StartCopyNoticeTimer() override;
    void EndDialog() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void CreateFromTemplate();
    void CreateWindowMenu();
    void FitLabels();
    // Accessible names from the labels (window thread, once the texts are in).
    void NameControls();
    void ShowListPopup(const QPoint& globalPos);
    void AppendWindowMenuEntries();
    void ConnectHandlers();
    void SetUpList();
    void UpdateMinimumSize();
    void Centre();
    QString T(int textId) const;

    std::map<int, QWidget*> m_controls;
    QLineEdit* m_password = nullptr;
    QToolButton* m_menuButton = nullptr;
    QMenu* m_windowMenu = nullptr;
    FocusRing* m_focusRing = nullptr;
    QTimer* m_copyNoticeTimer = nullptr;

    // Goes after the core (released in the destructor) and before the presenter's sink.
    std::unique_ptr<WindowUiPort> m_ui;

    bool m_bCentred = false;
    QPoint m_centredAt;
};
