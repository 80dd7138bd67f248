#include "app/MessageBoxes.h"

#include <QMessageBox>
#include <deque>

#include "app/Resource.h"

namespace {

std::deque<int> g_nextAnswers;
int g_autoAnswer = 0;
std::vector<MessageBoxes::Shown> g_shown;

}  // namespace

QString MessageBoxes::DisplayText(const std::string& text) {
    QString display = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    display.replace(u'\r', u'\n');
    return display;
}

int MessageBoxes::Show(QWidget* owner, const std::string& text, const std::string& caption,
                       unsigned flags) {
    const QString display = DisplayText(text);
    const QString title = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    g_shown.push_back({display, title, flags});
    if (!g_nextAnswers.empty()) {
        const int answer = g_nextAnswers.front();
        g_nextAnswers.pop_front();
        return answer;
    }
    if (g_autoAnswer != 0) return g_autoAnswer;

    const bool withCancel = (flags & 0xFu) == MB_OKCANCEL;
    QMessageBox box(owner);
    box.setWindowTitle(title);
    box.setText(display);
    box.setIcon((flags & 0xF0u) == MB_ICONEXCLAMATION ? QMessageBox::Warning : QMessageBox::NoIcon);
    box.setStandardButtons(withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    const int result = box.exec();
    return result == QMessageBox::Cancel ? IDCANCEL : IDOK;
}

void MessageBoxes::SetNextAnswer(int answer) {
    g_nextAnswers.push_back(answer);
}

void MessageBoxes::SetAutoAnswer(int answer) {
    g_autoAnswer = answer;
}

std::vector<MessageBoxes::Shown> MessageBoxes::TakeShown() {
    std::vector<MessageBoxes::Shown> shown;
    shown.swap(g_shown);
    return shown;
}
