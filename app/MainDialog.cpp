#include "app/MainDialog.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "app/AboutDialog.h"
#include "app/Accessibility.h"
#include "app/DialogTemplate.h"
#include "app/FocusRing.h"
#include "app/IpAddressEdit.h"
#include "app/MessageBoxes.h"
#include "app/QtClipboard.h"
#include "app/QtShellLauncher.h"
#include "app/Resource.h"
#include "app/WindowIcon.h"
#include "platform/System.h"
#include "res/Texts.h"
#include "result_list/ListText.h"
#include "window/Layout.h"
#include "window/Reading.h"

namespace {

// The smallest frame the user may drag the window to, and the frame a desktop adds around the
// client area when it does not tell us (the classic border and caption).
constexpr int kMinFrameWidth = 969;
constexpr int kMinFrameHeight = 478;
constexpr int kDefaultFrameExtraWidth = 16;
constexpr int kDefaultFrameExtraHeight = 38;

// An edit style that masks typed characters with one fixed character.
class MaskCharacterStyle : public QProxyStyle {
  public:
    explicit MaskCharacterStyle(QChar mask) : m_mask(mask) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return m_mask.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

  private:
    QChar m_mask;
};

// The window system's own items of the window menu, in the user's language.
struct WindowCommand {
    unsigned id;
    const char* english;
    const char* japanese;
};
constexpr WindowCommand kWindowCommands[] = {
    {SC_RESTORE, "Restore", "元のサイズに戻す"},
    {SC_MINIMIZE, "Minimize", "最小化"},
    {SC_MAXIMIZE, "Maximize", "最大化"},
    {SC_CLOSE, "Close", "閉じる"},
};

}  // namespace

// Swallows Enter and Escape on their way to any widget of one window, before the widget or the
// dialog sees them (every event of the application passes here first); Enter on the list
// opens the selected camera's page instead.
class EnterEscapeFilter : public QObject {
  public:
    EnterEscapeFilter(QWidget* window, QWidget* list, std::function<void()> onListEnter)
        : QObject(window), m_window(window), m_list(list), m_onListEnter(std::move(onListEnter)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) return false;
        if (static_cast<QWidget*>(watched)->window() != m_window) return false;
        if (key != Qt::Key_Escape && watched == m_list && m_list->isEnabled()) m_onListEnter();
        return true;
    }

  private:
    QWidget* m_window;
    QWidget* m_list;
    std::function<void()> m_onListEnter;
};

CTr_g2_ip_searchDlg::CTr_g2_ip_searchDlg(QWidget* parent, DialogServices services)
    : QDialog(parent),
      DialogPresenter(services, ToolkitServices{[] { return std::make_unique<QtShellLauncher>(); },
                                                [] { return std::make_unique<QtClipboard>(); }}) {
    setObjectName(QStringLiteral("IDD_MAIN_DIALOG"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    // The layout is drawn for the classic 8-point dialog font (11-pixel characters).
    QFont dialogFont = font();
    dialogFont.setPixelSize(11);
    setFont(dialogFont);

    InstallAccessibility();
    CreateFromTemplate();
    m_focusRing = new FocusRing(this);
    m_copyNoticeTimer = new QTimer(this);
    m_copyNoticeTimer->setObjectName(QStringLiteral("copyNoticeTimer"));
    m_copyNoticeTimer->setSingleShot(true);
    m_copyNoticeTimer->setInterval(kCopyNoticeMs);
    connect(m_copyNoticeTimer, &QTimer::timeout, this, [this] { OnCopyNoticeEnd(); });
    m_ui = std::make_unique<WindowUiPort>(this, m_listCtrl, m_controls);
    m_hIcon = ProgramIcon();
    ConnectHandlers();
}

CTr_g2_ip_searchDlg::~CTr_g2_ip_searchDlg() {
    ReleaseCore();
}

void CTr_g2_ip_searchDlg::CloseMessageBoxes() {
    MessageBoxes::CloseAll();
}

void CTr_g2_ip_searchDlg::BeginClosingPort() {
    if (m_ui) m_ui->BeginClosing();
}

void CTr_g2_ip_searchDlg::StartCopyNoticeTimer() {
    m_copyNoticeTimer->start();
}

void CTr_g2_ip_searchDlg::EndDialog() {
    QDialog::done(QDialog::Accepted);
}

QString CTr_g2_ip_searchDlg::T(int textId) const {
    return QString::fromUtf8(Text(textId, m_nLang));
}

QWidget* CTr_g2_ip_searchDlg::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void CTr_g2_ip_searchDlg::CreateFromTemplate() {
    setWindowTitle(QString::fromUtf8(kMainTemplateCaption));
    resize(DluToPixelsX(kMainTemplateWidth), DluToPixelsY(kMainTemplateHeight));
    setMinimumSize(kMinFrameWidth - kDefaultFrameExtraWidth,
                   kMinFrameHeight - kDefaultFrameExtraHeight);

    // Created in the layout's order, which is also the tab order.
    for (const TemplateControl& entry : kMainTemplate) {
        const QString text = QString::fromUtf8(entry.text);
        QWidget* widget = nullptr;
        switch (entry.kind) {
            case ControlKind::List: {
                auto* list = new QTreeWidget(this);
                list->setColumnCount(0);
                list->setRootIsDecorated(false);
                list->setItemsExpandable(false);
                list->setUniformRowHeights(true);
                list->setSortingEnabled(false);
                list->setEditTriggers(QAbstractItemView::NoEditTriggers);
                list->setSelectionMode(QAbstractItemView::ExtendedSelection);
                list->setSelectionBehavior(QAbstractItemView::SelectItems);
                list->setContextMenuPolicy(Qt::CustomContextMenu);
                list->setTextElideMode(Qt::ElideRight);
                list->header()->setSectionsClickable(true);
                list->header()->setSectionsMovable(false);
                list->header()->setStretchLastSection(false);
                list->header()->setSortIndicatorShown(false);
                list->header()->setDefaultAlignment(Qt::AlignCenter);
                list->setFocusPolicy(Qt::StrongFocus);
                m_listCtrl = list;
                widget = list;
                break;
            }
            case ControlKind::Button: {
                auto* button = new QPushButton(text, this);
                // No button is the default button: Enter presses none of them.
                button->setAutoDefault(false);
                button->setDefault(false);
                widget = button;
                break;
            }
            case ControlKind::Label:
            case ControlKind::WrappedLabel: {
                auto* label = new QLabel(text, this);
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setWordWrap(entry.kind == ControlKind::WrappedLabel);
                if (entry.id == IDC_STATUS) MarkAsStatusLine(label);
                widget = label;
                break;
            }
            case ControlKind::PasswordEdit: {
                auto* edit = new QLineEdit(this);
                edit->setEchoMode(QLineEdit::Password);
                m_password = edit;
                widget = edit;
                break;
            }
            case ControlKind::IpAddress:
                widget = new IpAddressEdit(this);
                break;
        }
        widget->setObjectName(QString::fromUtf8(entry.name));
        widget->setGeometry(DluRect(entry.x, entry.y, entry.width, entry.height));
        widget->setEnabled(entry.enabled);
        m_controls[entry.id] = widget;
    }
    CreateWindowMenu();
    FitLabels();
}

void CTr_g2_ip_searchDlg::FitLabels() {
    // The layout was drawn for a narrow 8-point font; a one-line label whose text needs more
    // room in the desktop's font grows to the right and down instead of cutting the text.
    for (const TemplateControl& entry : kMainTemplate) {
        if (entry.kind != ControlKind::Label || entry.id == IDC_HINT) continue;
        QWidget* label = Control(entry.id);
        const QRect drawn = DluRect(entry.x, entry.y, entry.width, entry.height);
        const QSize needed = label->sizeHint();
        label->resize(std::max(drawn.width(), needed.width()),
                      std::max(drawn.height(), needed.height()));
    }
}

void CTr_g2_ip_searchDlg::CreateWindowMenu() {
    // Linux desktops keep the title-bar menu to themselves, so the window offers its own: the
    // window system's items first, the program's entries after them.
    const int systemLang = LocaleTest(UserLanguageEnglishName());
    m_windowMenu = new QMenu(this);
    m_windowMenu->setObjectName(QStringLiteral("windowMenu"));
    for (const WindowCommand& command : kWindowCommands) {
        QAction* action = m_windowMenu->addAction(
            QString::fromUtf8(systemLang == LANG_JAPANESE ? command.japanese : command.english));
        action->setData(command.id);
    }
    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("windowMenuButton"));
    m_menuButton->setText(QStringLiteral("\u2261"));
    // The last tab stop, after Close: About and Help have a keyboard path.
    m_menuButton->setFocusPolicy(Qt::StrongFocus);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setMenu(m_windowMenu);
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_menuButton->setGeometry(width() - 28, 3, 24, 20);
}

void CTr_g2_ip_searchDlg::AppendWindowMenuEntries() {
    const QString help = T(TXT_MENU_HELP);
    if (!help.isEmpty()) {
        m_windowMenu->addSeparator();
        m_windowMenu->addAction(help)->setData(IDM_HELP);
    }
    const QString about = T(TXT_MENU_ABOUT);
    if (!about.isEmpty()) m_windowMenu->addAction(about)->setData(IDM_ABOUTBOX);
    m_menuButton->setToolTip(about);
    // Named for what it holds, not for its sign.
    QStringList entries;
    for (const QString& entry : {help, about}) {
        if (!entry.isEmpty()) entries << entry;
    }
    m_menuButton->setAccessibleName(entries.join(QStringLiteral(", ")));
}

// The message map: every signal and event of the window reaches its handler here, in one fixed
// order (window menu, Search, Cancel, double click, password, header click, size, right click,
// Setting, list keys, Close). Painting and the drag icon are the toolkit's own (the window icon
// serves both).
void CTr_g2_ip_searchDlg::ConnectHandlers() {
    // Enter and Escape never reach a control or the dialog, whatever has the focus.
    qApp->installEventFilter(new EnterEscapeFilter(this, m_listCtrl, [this] { OnOpenWebPage(); }));

    connect(m_windowMenu, &QMenu::triggered, this,
            [this](QAction* action) { OnSysCommand(action->data().toUInt()); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { OnSysCommand(IDM_HELP); });

    connect(qobject_cast<QPushButton*>(Control(IDC_SEARCH)), &QPushButton::clicked, this,
            [this] { OnSearch(); });
    connect(qobject_cast<QPushButton*>(Control(IDC_CANCEL_SEARCH)), &QPushButton::clicked, this,
            [this] { OnCancelSearch(); });
    // Double clicks anywhere on the list, on a line or not (see eventFilter).
    m_listCtrl->viewport()->installEventFilter(this);
    connect(m_password, &QLineEdit::textChanged, this, &CTr_g2_ip_searchDlg::OnPasswordChange);
    connect(m_listCtrl->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnColumnClick(column); });
    // OnSize: resizeEvent.
    connect(m_listCtrl, &QWidget::customContextMenuRequested, this,
            &CTr_g2_ip_searchDlg::OnListRightClick);
    connect(qobject_cast<QPushButton*>(Control(IDC_SETTING)), &QPushButton::clicked, this,
            [this] { OnSetting(); });
    // Key presses of the list (see eventFilter).
    m_listCtrl->installEventFilter(this);

    connect(qobject_cast<QPushButton*>(Control(IDOK)), &QPushButton::clicked, this,
            [this] { OnOK(); });
    // Close works while a box is open; the box then goes with the window.
    MessageBoxes::SetClosesWhileBoxOpen(Control(IDOK));
}

int CTr_g2_ip_searchDlg::DoModal() {
    OnInitDialog();
    return exec();
}

bool CTr_g2_ip_searchDlg::OnInitDialog() {
    // 1. The toolkit's part: the fields show the members.
    DoDataExchangeToWindow();

    // 2. The language, and the code that needs it.
    CreateCore(*m_ui);

    // 3. Help and About in the window menu.
    AppendWindowMenuEntries();

    // 4. The icons.
    setWindowIcon(m_hIcon);

    // 5, 6. The socket library, version 1.1.
    if (!StartSocketLibrary()) return false;

    // 7. The list: full-row, several rows selectable, eight columns.
    SetUpList();

    // 8. Nothing sorted yet.
    ResetSort();

    // 9.
    DoDataExchangeToWindow();

    // 10. The password mask: systems outside the NT 6.0 family, this one included, mask with
    // "*" for English users; Japanese keeps the style's own mask character.
    if (m_nLang == LANG_ENGLISH) {
        auto* style = new MaskCharacterStyle(u'*');
        style->setParent(m_password);
        m_password->setStyle(style);
    }

    // 11. Status and hint lines.
    auto* status = qobject_cast<QLabel*>(Control(IDC_STATUS));
    ShowWrapped(status, T(TXT_HINT_PASSWORD));
    qobject_cast<QLabel*>(Control(IDC_HINT))->setText(T(TXT_HINT_CSV));

    // 12. Captions, the window's last.
    qobject_cast<QPushButton*>(Control(IDOK))->setText(T(TXT_CLOSE));
    qobject_cast<QPushButton*>(Control(IDC_SEARCH))->setText(T(TXT_SEARCH));
    qobject_cast<QPushButton*>(Control(IDC_CANCEL_SEARCH))->setText(T(TXT_CANCEL));
    qobject_cast<QLabel*>(Control(IDC_IP_LABEL))->setText(T(TXT_IP_ADDRESS));
    qobject_cast<QLabel*>(Control(IDC_MASK_LABEL))->setText(T(TXT_SUBNET_MASK));
    qobject_cast<QLabel*>(Control(IDC_GATEWAY_LABEL))->setText(T(TXT_DEFAULT_GATEWAY));
    qobject_cast<QPushButton*>(Control(IDC_SETTING))->setText(T(TXT_SETTING));
    setWindowTitle(T(TXT_APP_NAME));
    FitLabels();
    NameControls();

    // 13. The first tab stop has the focus.
    m_listCtrl->setFocus(Qt::OtherFocusReason);
    return true;
}

void CTr_g2_ip_searchDlg::NameControls() {
    // Each field takes its label's name; the label's mnemonic, if a text has one, leads to it.
    const struct {
        int label;
        int field;
    } kLabelled[] = {{IDC_PASSWORD_LABEL, IDC_PASSWORD},
                     {IDC_IP_LABEL, IDC_IPADDRESS},
                     {IDC_MASK_LABEL, IDC_SUBNETMASK},
                     {IDC_GATEWAY_LABEL, IDC_GATEWAY}};
    for (const auto& pair : kLabelled) {
        auto* label = qobject_cast<QLabel*>(Control(pair.label));
        QWidget* field = Control(pair.field);
        label->setBuddy(field);
        const QString name = label->text();
        if (auto* address = qobject_cast<IpAddressEdit*>(field)) {
            const std::string fieldName = name.toStdString();
            address->setAccessibleNames(name, [this, fieldName](int part) {
                return QString::fromStdString(AddressPartName(fieldName, part, m_nLang));
            });
        } else {
            field->setAccessibleName(name);
        }
    }
    m_listCtrl->setAccessibleName(T(TXT_LIST_NAME));
}

void CTr_g2_ip_searchDlg::SetUpList() {
    m_ui->SetUpList(m_nLang);
}

void CTr_g2_ip_searchDlg::DoDataExchangeToWindow() {
    qobject_cast<IpAddressEdit*>(Control(IDC_IPADDRESS))->setValue(m_dwIpAddress);
    qobject_cast<IpAddressEdit*>(Control(IDC_SUBNETMASK))->setValue(m_dwSubnetMask);
    qobject_cast<IpAddressEdit*>(Control(IDC_GATEWAY))->setValue(m_dwGateway);
}

void CTr_g2_ip_searchDlg::DoDataExchangeFromWindow() {
    m_dwIpAddress = qobject_cast<IpAddressEdit*>(Control(IDC_IPADDRESS))->value();
    m_dwSubnetMask = qobject_cast<IpAddressEdit*>(Control(IDC_SUBNETMASK))->value();
    m_dwGateway = qobject_cast<IpAddressEdit*>(Control(IDC_GATEWAY))->value();
}

QChar CTr_g2_ip_searchDlg::PasswordMaskChar() const {
    return QChar(static_cast<char16_t>(m_password->style()->styleHint(
        QStyle::SH_LineEdit_PasswordCharacter, nullptr, m_password)));
}

void CTr_g2_ip_searchDlg::OnSysCommand(unsigned id) {
    switch (id & 0xFFF0u) {
        case IDM_ABOUTBOX: {
            CAboutDlg about(this);
            about.OnInitDialog();
            about.exec();
            break;
        }
        case IDM_HELP:
            ShowHelp();
            break;
        case SC_MINIMIZE:
            showMinimized();
            break;
        case SC_MAXIMIZE:
            showMaximized();
            break;
        case SC_RESTORE:
            showNormal();
            break;
        case SC_CLOSE:
            close();
            break;
        default:
            break;
    }
}

void CTr_g2_ip_searchDlg::OnPasswordChange() {
    PasswordChanged(m_password->text().toStdString());
}

void CTr_g2_ip_searchDlg::OnSize(int cx, int cy) {
    const auto move = [this](int id, int x, int y, int w, int h) {
        if (QWidget* control = Control(id)) control->setGeometry(x, y, w, h);
    };
    move(IDC_LIST, 20, 29, cx - 218, cy - 48);
    move(IDC_HINT, 20, cy - 19, cx - 217, 19);

    // The right-hand column keeps its heights and follows the right edge.
    for (const auto& entry : kRightColumn) {
        if (QWidget* control = Control(entry.id)) {
            const QRect rect = control->geometry();
            control->setGeometry(cx - entry.offset, rect.y(), rect.width(), rect.height());
        }
    }
    if (m_menuButton != nullptr) m_menuButton->move(cx - 28, 3);
    update();
}

void CTr_g2_ip_searchDlg::OnListRightClick() {
    ShowListPopup(QCursor::pos());
}

void CTr_g2_ip_searchDlg::OnListMenuKey() {
    // At the selected row (its first cells), or the list's top when none is selected.
    QPoint at = m_listCtrl->viewport()->rect().topLeft();
    const int selected = m_ui->ListFirstSelected();
    if (selected >= 0) {
        // Its visible part: the list may be scrolled sideways.
        const QRect row = m_listCtrl->visualItemRect(m_listCtrl->topLevelItem(selected))
                              .intersected(m_listCtrl->viewport()->rect());
        if (!row.isEmpty()) at = QPoint(row.left() + 8, row.bottom());
    }
    ShowListPopup(m_listCtrl->viewport()->mapToGlobal(at));
}

void CTr_g2_ip_searchDlg::ShowListPopup(const QPoint& globalPos) {
    QMenu popup(this);
    popup.setObjectName(QStringLiteral("listPopup"));
    popup.addAction(T(TXT_OPEN_IE))->setData(ID_OPEN_WEB_PAGE);
    // A sort for each column, as its header click does, for a user without a mouse.
    popup.addSeparator();
    for (int column = 1; column < kListColumnCount; ++column)
        popup.addAction(QString::fromStdString(SortEntryText(column, m_nLang)))
            ->setData(ID_SORT_COLUMN_FIRST + column);
    QAction* chosen = popup.exec(globalPos);
    if (chosen != nullptr) OnCommand(chosen->data().toInt());
}

void CTr_g2_ip_searchDlg::OnCommand(int id) {
    OnListPopupCommand(id);
}

void CTr_g2_ip_searchDlg::accept() {
    OnOK();
}

void CTr_g2_ip_searchDlg::reject() {
    OnCancel();
}

bool CTr_g2_ip_searchDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == m_listCtrl) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool control = (key->modifiers() & Qt::ControlModifier) != 0;
        const bool shift = (key->modifiers() & Qt::ShiftModifier) != 0;
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && shift && !control)) {
            OnListMenuKey();
            return true;
        }
        // A copy consumes the key, so the list's own Ctrl+C does not overwrite the CSV.
        if (OnListKeyDown(key->key(), control)) return true;
    } else if (event->type() == QEvent::ContextMenu &&
               static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Mouse &&
               (watched == m_listCtrl || watched == m_listCtrl->viewport())) {
        // The menu key's own press has opened the popup already.
        return true;
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == m_listCtrl->viewport()) {
        const bool result = QDialog::eventFilter(watched, event);
        OnListDoubleClick();
        return result;
    }
    return QDialog::eventFilter(watched, event);
}

void CTr_g2_ip_searchDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

void CTr_g2_ip_searchDlg::UpdateMinimumSize() {
    // The limit is on the whole frame; the client's share depends on the desktop's frame.
    int extraWidth = frameGeometry().width() - geometry().width();
    int extraHeight = frameGeometry().height() - geometry().height();
    if (extraWidth <= 0 && extraHeight <= 0) {
        extraWidth = kDefaultFrameExtraWidth;
        extraHeight = kDefaultFrameExtraHeight;
    }
    QSize minimum(std::max(0, kMinFrameWidth - extraWidth),
                  std::max(0, kMinFrameHeight - extraHeight));
    // A screen smaller than that: the window's smallest size is the screen's.
    QSize fitted = size();
    if (const QScreen* where = screen()) {
        const QSize area = where->availableGeometry().size() - QSize(extraWidth, extraHeight);
        minimum = minimum.boundedTo(area.expandedTo(QSize(1, 1)));
        fitted = fitted.boundedTo(area.expandedTo(minimum));
    }
    if (minimum == minimumSize() && fitted == size()) return;
    setMinimumSize(minimum);
    if (fitted != size()) resize(fitted);
    // The desktop's frame arrives after the window is placed, and it shifts the window by no
    // more than its own width; a window still about where it was centred is centred again.
    const int kFrameSlack = 64;
    if (m_bCentred && (pos() - m_centredAt).manhattanLength() <= kFrameSlack)
        QTimer::singleShot(0, this, [this] { Centre(); });
}

void CTr_g2_ip_searchDlg::Centre() {
    if (const QScreen* where = screen()) {
        const QRect area = where->availableGeometry();
        const QSize frame = frameGeometry().size();
        // Never above or left of the screen's area: the caption and the list stay in reach.
        move(area.x() + std::max(0, (area.width() - frame.width()) / 2),
             area.y() + std::max(0, (area.height() - frame.height()) / 2));
    }
    m_centredAt = pos();
}

void CTr_g2_ip_searchDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    UpdateMinimumSize();
    if (!m_bCentred) {
        m_bCentred = true;
        Centre();
    }
}

void CTr_g2_ip_searchDlg::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    UpdateMinimumSize();
}
