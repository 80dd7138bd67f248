/*
 * Builds the box in two steps. The constructor lays out every widget with an English caption and
 * name line, placing them in dialog units turned into pixels. OnInitDialog, which the owner calls
 * before exec, then looks up the locale's language and replaces both texts through m_name. Each
 * label is fitted after its text is set.
 */
#include "app/AboutDialog.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <string>

#include "app/DialogTemplate.h"
#include "app/Resource.h"
#include "app/WindowIcon.h"
#include "platform/System.h"
#include "res/Texts.h"
#include "res/Version.h"

namespace {

// The box was drawn for a narrow 8-point font: a line that needs more room in the desktop's
// font grows to the right instead of being cut.
void FitLabel(QLabel* label, QRect drawn) {
    // The hint depends on the label's text and font, so both must be in place before this call.
    const QSize needed = label->sizeHint();
    label->resize(std::max(drawn.width(), needed.width()),
                  std::max(drawn.height(), needed.height()));
}

QLabel* AddLabel(QWidget* parent, const char* text, QRect rect) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(rect);
    FitLabel(label, rect);
    return label;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IDD_ABOUTBOX"));
    setWindowTitle(QString::fromUtf8(kMainTemplateCaption));
    setFixedSize(DluToPixelsX(kAboutTemplateWidth), DluToPixelsY(kAboutTemplateHeight));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    // The drawn rectangle comes to 30 x 33 pixels ((20 * 6 + 2) / 4 = 30), narrower than the
    // 32-pixel icon, so only its position is used.
    const QRect iconRect = DluRect(11, 17, 20, 20);
    icon->setGeometry(iconRect.x(), iconRect.y(), 32, 32);

    m_name = AddLabel(this, kMainTemplateCaption, DluRect(42, 18, 90, 8));
    m_name->setObjectName(QStringLiteral("IDC_ABOUT_NAME"));
    const std::string version = std::string("Version ") + kProgramVersion;
    AddLabel(this, version.c_str(), DluRect(150, 18, 36, 8))->setObjectName("version");
    AddLabel(this, "Nalder Systems", DluRect(42, 31, 180, 8))->setObjectName("maker");

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setGeometry(DluRect(220, 35, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

bool CAboutDlg::OnInitDialog() {
    const int lang = LocaleTest(UserLanguageEnglishName());
    const QString name = QString::fromUtf8(Text(TXT_APP_NAME, lang));
    setWindowTitle(name);
    m_name->setText(name);
    // Must be the constructor's rectangle for this line: the size is worked out from the drawn one
    // again, whatever the first text needed.
    FitLabel(m_name, DluRect(42, 18, 90, 8));
    return true;
}
