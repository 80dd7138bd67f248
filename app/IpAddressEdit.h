#pragma once

#include <QFrame>
#include <QLineEdit>
#include <array>
#include <cstdint>
#include <functional>

class QLabel;

// An IPv4 address field: four 0-255 number fields separated by dots. The value is a 32-bit
// address with the first field most significant; a field left empty counts as 0, and an
// address whose four fields are all empty is 0.
//
// Typing: digits only, never a number above 255; a third digit moves on to the next field; a
// dot moves on when the field holds a number; Backspace in an empty field and the arrow keys
// at a field's edge move to the neighbour. The four fields are one tab stop: Tab and Shift+Tab
// leave the whole address.
class IpAddressEdit : public QFrame {
    Q_OBJECT
  public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    std::uint32_t value() const;
    void setValue(std::uint32_t address);
    void clear();
    bool isBlank() const;
    // "a.b.c.d", or "" when every field is empty.
    QString text() const;

    // The name a screen reader gives the whole address, and each field's from its number (1 to
    // 4), since focus always lands on a field.
    void setAccessibleNames(const QString& name, const std::function<QString(int)>& partName);

    QLineEdit* field(int index) const { return m_fields[static_cast<std::size_t>(index)]; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int indexOf(QObject* watched) const;
    void focusField(int index, bool atStart);
    void onFieldEdited(int index);
    void layoutFields();

    std::array<QLineEdit*, 4> m_fields{};
    std::array<QLabel*, 3> m_dots{};
};
