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
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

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
#include "catalogue/WebPage.h"
#include "platform/System.h"
#include "res/HelpFile.h"
#include "res/Texts.h"
#include "result_list/Csv.h"
#include "result_list/ListText.h"
#include "result_list/Sort.h"
#include "window/Reading.h"

namespace {

constexpr std::uint16_t kSocketVersion = 0x0101;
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
    : QDialog(parent), m_services(services) {
    if (m_services.netTables == nullptr) m_services.netTables = &SystemNetTables();
    if (m_services.captureDriver == nullptr) m_services.captureDriver = &SystemCaptureDriver();
    if (m_services.clock == nullptr) m_services.clock = &SystemClock();
    if (m_services.socketLibrary == nullptr) m_services.socketLibrary = &SystemSocketLibrary();
    if (m_services.arpNetwork == nullptr) m_services.arpNetwork = &SystemArpNetwork();
    if (m_services.temporaryAddresses == nullptr)
        m_services.temporaryAddresses = &SystemTemporaryAddresses();
    if (m_services.datagramSockets == nullptr)
        m_services.datagramSockets = &SystemDatagramSockets();
    if (m_services.shell == nullptr) {
        m_ownShell = std::make_unique<QtShellLauncher>();
        m_services.shell = m_ownShell.get();
    }
    if (m_services.clipboard == nullptr) {
        m_ownClipboard = std::make_unique<QtClipboard>();
        m_services.clipboard = m_ownClipboard.get();
    }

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
    connect(m_copyNoticeTimer, &QTimer::timeout, this, [this] {
        if (m_sink) m_sink->CopyNoticeEnded();
    });
    m_ui = std::make_unique<WindowUiPort>(this, m_listCtrl, m_controls);
    m_hIcon = ProgramIcon();
    ConnectHandlers();
}

CTr_g2_ip_searchDlg::~CTr_g2_ip_searchDlg() {
    // A window that never closed still lets the core's threads go before the state they use;
    // their pending window calls return at once.
    if (m_core) m_core->BeginClose();
    m_ui->BeginClosing();
    m_core.reset();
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
            &CTr_g2_ip_searchDlg::OnSearch);
    connect(qobject_cast<QPushButton*>(Control(IDC_CANCEL_SEARCH)), &QPushButton::clicked, this,
            &CTr_g2_ip_searchDlg::OnCancelSearch);
    // Double clicks anywhere on the list, on a line or not (see eventFilter).
    m_listCtrl->viewport()->installEventFilter(this);
    connect(m_password, &QLineEdit::textChanged, this, &CTr_g2_ip_searchDlg::OnPasswordChange);
    connect(m_listCtrl->header(), &QHeaderView::sectionClicked, this,
            &CTr_g2_ip_searchDlg::OnColumnClick);
    // OnSize: resizeEvent.
    connect(m_listCtrl, &QWidget::customContextMenuRequested, this,
            &CTr_g2_ip_searchDlg::OnListRightClick);
    connect(qobject_cast<QPushButton*>(Control(IDC_SETTING)), &QPushButton::clicked, this,
            &CTr_g2_ip_searchDlg::OnSetting);
    // Key presses of the list (see eventFilter).
    m_listCtrl->installEventFilter(this);

    connect(qobject_cast<QPushButton*>(Control(IDOK)), &QPushButton::clicked, this,
            &CTr_g2_ip_searchDlg::OnOK);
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
    m_nLang = LocaleTest(UserLanguageEnglishName());
    m_sink = std::make_unique<WindowSink>(*m_ui, m_nLang);
    CoreTiming timing;
    timing.cameraReturnWaitMs = m_services.cameraReturnWaitMs;
    m_core = std::make_unique<CoreSession>(
        m_cameraTable, *m_sink,
        CoreServices{*m_services.netTables, *m_services.captureDriver, *m_services.clock,
                     *m_services.arpNetwork, *m_services.datagramSockets,
                     *m_services.temporaryAddresses},
        timing);
    m_core->SetPassword(m_strPassword);

    // 3. Help and About in the window menu.
    AppendWindowMenuEntries();

    // 4. The icons.
    setWindowIcon(m_hIcon);

    // 5, 6. The socket library, version 1.1.
    std::uint16_t granted = 0;
    if (m_services.socketLibrary->Startup(kSocketVersion, &granted) != 0) {
        m_ui->ShowMessageBox(Text(TXT_WINSOCK_INIT_ERROR, m_nLang), Text(TXT_APP_NAME, m_nLang),
                             MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (granted != kSocketVersion) {
        m_ui->ShowMessageBox(Text(TXT_WINSOCK_VERSION_ERROR, m_nLang), Text(TXT_APP_NAME, m_nLang),
                             MB_OK | MB_ICONEXCLAMATION);
        m_services.socketLibrary->Cleanup();
        return false;
    }

    // 7. The list: full-row, single selection, eight columns.
    SetUpList();

    // 8. Nothing sorted yet.
    m_cameraTable.m_nSortModel = -1;
    m_cameraTable.m_nSortIp = -1;
    m_cameraTable.m_nSortMask = -1;
    m_cameraTable.m_nSortVersion = -1;
    m_cameraTable.m_nSortMac = -1;
    m_cameraTable.m_nSortGateway = -1;
    m_cameraTable.m_nSortDhcp = -1;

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

void CTr_g2_ip_searchDlg::OnSearch() {
    DoDataExchangeFromWindow();
    SearchRequest request;
    request.password = m_strPassword;
    // A box shown while the search is set up may be closed with the window: the core then ends
    // the search at once instead of running it on behind a closed window.
    m_core->StartSearch(request);
}

void CTr_g2_ip_searchDlg::OnCancelSearch() {
    m_core->CancelSearch();
}

void CTr_g2_ip_searchDlg::OnListDoubleClick() {
    OnOpenWebPage();
}

void CTr_g2_ip_searchDlg::OnPasswordChange() {
    m_strPassword = m_password->text().toStdString();
    // A password typed while a search runs counts for its detail queries.
    if (m_core) m_core->SetPassword(m_strPassword);
}

void CTr_g2_ip_searchDlg::OnColumnClick(int column) {
    ::OnColumnClick(m_cameraTable, *m_sink, column);
}

void CTr_g2_ip_searchDlg::OnSize(int cx, int cy) {
    const auto move = [this](int id, int x, int y, int w, int h) {
        if (QWidget* control = Control(id)) control->setGeometry(x, y, w, h);
    };
    move(IDC_LIST, 20, 29, cx - 218, cy - 48);
    move(IDC_HINT, 20, cy - 19, cx - 217, 19);

    // The right-hand column keeps its heights and follows the right edge.
    static constexpr struct {
        int id;
        int offset;
    } kRightColumn[] = {
        {IDC_SEARCH, 185},     {IDC_CANCEL_SEARCH, 102}, {IDC_PASSWORD_LABEL, 161},
        {IDC_PASSWORD, 162},   {IDC_IP_LABEL, 183},      {IDC_IPADDRESS, 185},
        {IDC_MASK_LABEL, 183}, {IDC_SUBNETMASK, 185},    {IDC_GATEWAY_LABEL, 183},
        {IDC_GATEWAY, 185},    {IDC_SETTING, 185},       {IDC_STATUS, 183},
        {IDOK, 138},
    };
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
    if (id == ID_OPEN_WEB_PAGE) OnOpenWebPage();
    if (id > ID_SORT_COLUMN_FIRST && id < ID_SORT_COLUMN_FIRST + kListColumnCount)
        OnColumnClick(id - ID_SORT_COLUMN_FIRST);
}

void CTr_g2_ip_searchDlg::OnOpenWebPage() {
    DoDataExchangeFromWindow();
    // The list allows one selection only, so the first selected item is the whole selection.
    OpenWebPage(
        m_cameraTable, m_ui->ListFirstSelected(),
        [this](const char* ip, const char* mac, std::uint32_t ifIndex) {
            m_core->Interfaces().AddStaticArpEntryInTurn(ip, mac, ifIndex);
        },
        *m_services.shell);
}

void CTr_g2_ip_searchDlg::OnSetting() {
    DoDataExchangeFromWindow();
    if (m_core->IsSettingRunning()) return;
    SettingRequest request;
    request.row = m_ui->ListFirstSelected();
    request.address = m_dwIpAddress;
    request.mask = m_dwSubnetMask;
    request.gateway = m_dwGateway;
    request.password = m_strPassword;
    // The checks and the question run here; the writes and the wait on the setting's worker.
    // The window may close while its question is open: nothing is written then. The window
    // hears of the end by a queued call (dropped if the window is gone by then).
    m_core->StartSetting(request, [this] {
        QMetaObject::invokeMethod(
            this, [this] { OnSettingEnd(); }, Qt::QueuedConnection);
    });
}

void CTr_g2_ip_searchDlg::OnSettingEnd() {
    m_core->WaitForSettingEnd();
    if (m_bCloseAfterSetting) OnOK();
}

bool CTr_g2_ip_searchDlg::OnListKeyDown(int key, bool controlDown) {
    if (!IsCopyShortcut(controlDown, key)) return false;
    // The status line says so for a few seconds.
    if (CopyListAsCsv(m_cameraTable, m_nLang, *m_services.clipboard)) {
        m_sink->ListCopied(m_cameraTable.m_nCameraCount);
        m_copyNoticeTimer->start();
    }
    return true;
}

void CTr_g2_ip_searchDlg::OnCancel() {
    OnOK();
}

void CTr_g2_ip_searchDlg::OnOK() {
    // Every way of closing comes here; the closing path runs once.
    if (m_bClosed) return;
    // A camera is never left half set: a running setting ends first (its writes are bounded;
    // a wait for the camera ends at once), and the window closes when it has.
    if (m_core && m_core->IsSettingRunning()) {
        m_bCloseAfterSetting = true;
        m_core->Stop();
        // A box the setting shows would hold it, and the closing with it.
        MessageBoxes::CloseAll();
        return;
    }
    m_bClosed = true;
    // Open boxes go first: each returns (as Cancel) once this handler has returned, and the
    // thread that waits for it is let go below in any case.
    MessageBoxes::CloseAll();
    // The core's threads are let go before anything they use: no request goes to a camera
    // any more and the one in flight ends, their pending window calls return at once, then
    // they are stopped and joined, and the PC's addresses, routes and neighbour entries are as
    // they were before the program came. Requests stop first, since a password read after the
    // window port has begun closing reads as empty.
    if (m_core) m_core->BeginClose();
    m_ui->BeginClosing();
    if (m_core) m_core->Close();
    DoDataExchangeFromWindow();
    QDialog::done(QDialog::Accepted);
}

void CTr_g2_ip_searchDlg::accept() {
    OnOK();
}

void CTr_g2_ip_searchDlg::reject() {
    OnCancel();
}

std::string CTr_g2_ip_searchDlg::HelpFilePath(const std::string& programPath) {
    return HelpFileCandidates(programPath).front();
}

void CTr_g2_ip_searchDlg::ShowHelp() {
    const std::string program = ProgramFilePath();
    const std::optional<std::string> found = FindHelpFile(program, [](const std::string& path) {
        std::error_code error;
        return std::filesystem::exists(path, error);
    });
    if (found) {
        m_services.shell->OpenTextFile(*found);
        return;
    }
    // The message names the place beside the program, where a build tree keeps the file.
    const std::string path = HelpFilePath(program);
    const std::string text = std::string(Text(TXT_FILE_NOT_FOUND, m_nLang)) + "\n(" + path + ")";
    m_ui->ShowMessageBox(text, Text(TXT_APP_NAME, m_nLang), MB_OK | MB_ICONEXCLAMATION);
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
