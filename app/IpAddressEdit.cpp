/*
 * Joins four line edits into one address entry and converts between their texts and a 32-bit
 * number. A key press reaches eventFilter first, which may use it to move between fields;
 * otherwise the field edits its text under OctetValidator, and onFieldEdited moves on after a
 * third digit. The texts are the only state: value, text and isBlank read them afresh on each
 * call, so nothing has to be kept in step.
 */
#include "app/IpAddressEdit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QValidator>

namespace {

// Accepts an empty field or a decimal number of up to three digits not above 255.
class OctetValidator : public QValidator {
  public:
    using QValidator::QValidator;
    // Never answers Intermediate, so a wrong key is refused at once: after "25" a "6" would make
    // 256 and the field stays at "25". Leading zeros pass, and "010" counts as decimal 10.
    State validate(QString& input, int&) const override {
        if (input.isEmpty()) return Acceptable;
        if (input.size() > 3) return Invalid;
        for (const QChar c : input) {
            if (c < u'0' || c > u'9') return Invalid;
        }
        return input.toInt() <= 255 ? Acceptable : Invalid;
    }
};

}  // namespace

IpAddressEdit::IpAddressEdit(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::TabFocus);
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("field%1").arg(i));
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(3);
        field->setValidator(new OctetValidator(field));
        // Only the first field is a tab stop (the address's focus proxy): Tab leaves the address
        // from any field, and Shift+Tab too (see eventFilter).
        field->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
        field->installEventFilter(this);
        const int index = static_cast<int>(i);
        // textEdited fires for the user's edits only, so setValue and clear do not move the focus.
        connect(field, &QLineEdit::textEdited, this, [this, index] { onFieldEdited(index); });
        m_fields[i] = field;
        if (i < m_dots.size()) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setAlignment(Qt::AlignCenter);
            m_dots[i] = dot;
        }
    }
    setFocusProxy(m_fields[0]);
}

std::uint32_t IpAddressEdit::value() const {
    std::uint32_t address = 0;
    for (const QLineEdit* field : m_fields) {
        const int octet = field->text().isEmpty() ? 0 : field->text().toInt();
        address = (address << 8) | static_cast<std::uint32_t>(octet & 0xFF);
    }
    return address;
}

// The first field takes the top byte (shift 24), the last the lowest (shift 0). An address of 0
// fills in four zeros and does not leave the fields blank; clear does that.
void IpAddressEdit::setValue(std::uint32_t address) {
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const unsigned octet = (address >> (8 * (3 - i))) & 0xFFu;
        m_fields[i]->setText(QString::number(octet));
    }
}

void IpAddressEdit::clear() {
    for (QLineEdit* field : m_fields) field->clear();
}

bool IpAddressEdit::isBlank() const {
    for (const QLineEdit* field : m_fields) {
        if (!field->text().isEmpty()) return false;
    }
    return true;
}

// Digits stay as typed, so "007" is not shortened; only empty fields among filled ones become "0".
QString IpAddressEdit::text() const {
    if (isBlank()) return QString();
    QStringList parts;
    for (const QLineEdit* field : m_fields) {
        parts << (field->text().isEmpty() ? QStringLiteral("0") : field->text());
    }
    return parts.join(u'.');
}

int IpAddressEdit::indexOf(QObject* watched) const {
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i] == watched) return static_cast<int>(i);
    }
    return -1;
}

void IpAddressEdit::focusField(int index, bool atStart) {
    // Lets callers pass index + 1 without a check: from the last field that is 4, and the focus
    // stays where it is.
    if (index < 0 || index >= static_cast<int>(m_fields.size())) return;
    QLineEdit* field = m_fields[static_cast<std::size_t>(index)];
    field->setFocus(Qt::OtherFocusReason);
    // Moving forward selects the number, so typing replaces it; moving back puts the cursor at the
    // end, so the next Backspace deletes the last digit.
    if (atStart) {
        field->selectAll();
    } else {
        field->deselect();
        field->setCursorPosition(static_cast<int>(field->text().size()));
    }
}

void IpAddressEdit::onFieldEdited(int index) {
    const QLineEdit* field = m_fields[static_cast<std::size_t>(index)];
    // The cursor must be at the end as well: putting a 1 before "92" gives "192" with the cursor
    // at 1, and the user is still editing there.
    if (field->text().size() == 3 && field->cursorPosition() == 3) focusField(index + 1, true);
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
    const int index = indexOf(watched);
    if (index < 0 || event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QLineEdit* field = m_fields[static_cast<std::size_t>(index)];
    switch (key->key()) {
        case Qt::Key_Period:
            // A dot is never part of a number: it moves on once the field holds one.
            if (!field->text().isEmpty() && !field->hasSelectedText()) focusField(index + 1, true);
            return true;
        case Qt::Key_Space:
            return true;
        case Qt::Key_Backtab:
            if (index > 0) {
                // The first field would be the tab stop before this one: it is held back for
                // this move so that Shift+Tab leaves the address as Tab does.
                m_fields[0]->setFocusPolicy(Qt::ClickFocus);
                focusNextPrevChild(false);
                // Without the tab policy back on the first field, Tab would pass over the whole
                // address from then on.
                m_fields[0]->setFocusPolicy(Qt::StrongFocus);
                return true;
            }
            break;
        case Qt::Key_Backspace:
            // This press only moves; the digit in the field before goes with the next one.
            if (field->text().isEmpty() && index > 0) {
                focusField(index - 1, false);
                return true;
            }
            break;
        case Qt::Key_Left:
            if (field->cursorPosition() == 0 && !field->hasSelectedText() && index > 0) {
                focusField(index - 1, false);
                return true;
            }
            break;
        case Qt::Key_Right:
            if (field->cursorPosition() == field->text().size() && !field->hasSelectedText() &&
                index < 3) {
                // Not focusField, which would select the number or go to its end: the cursor has
                // to arrive before the first digit.
                m_fields[static_cast<std::size_t>(index) + 1]->setFocus(Qt::OtherFocusReason);
                m_fields[static_cast<std::size_t>(index) + 1]->setCursorPosition(0);
                return true;
            }
            break;
        default:
            break;
    }
    return QFrame::eventFilter(watched, event);
}

void IpAddressEdit::setAccessibleNames(const QString& name,
                                       const std::function<QString(int)>& partName) {
    setAccessibleName(name);
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->setAccessibleName(partName(static_cast<int>(i) + 1));
}

void IpAddressEdit::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutFields();
}

void IpAddressEdit::layoutFields() {
    const QRect inner = contentsRect();
    const int dotWidth = 4;
    // Rounded down, with the rest left free at the right: an inner width of 167 gives (167 - 12) /
    // 4 = 38 a field and 3 spare pixels.
    const int fieldWidth = (inner.width() - 3 * dotWidth) / 4;
    int x = inner.left();
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        m_fields[i]->setGeometry(x, inner.top(), fieldWidth, inner.height());
        x += fieldWidth;
        if (i < m_dots.size()) {
            m_dots[i]->setGeometry(x, inner.top(), dotWidth, inner.height());
            x += dotWidth;
        }
    }
}
