#pragma once

#include <QPointer>
#include <QWidget>

// A frame a person can see around whichever control of one window has the focus (an address
// field's frame goes around the whole address), drawn over the style's own thin focus mark.
// It follows the focus and the control, and takes no input.
class FocusRing : public QWidget {
    Q_OBJECT
  public:
    explicit FocusRing(QWidget* window);

    // The control the frame is around, nullptr when none of the window's has the focus.
    QWidget* Target() const { return m_target; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void Follow(QWidget* focused);
    void Place();

    QPointer<QWidget> m_target;
};
