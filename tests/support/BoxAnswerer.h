#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <algorithm>
#include <deque>
#include <vector>

// The person in front of the window's message boxes. Every box that opens is read as it
// appears on the screen (its title, text, icon and buttons); while a box waits, the person
// finds it among the application's windows and clicks the answer given beforehand, one answer
// a box in the order they were given. A box without an answer stays open, as one the person has
// not got to yet. Window thread only; made after the application and before the first box.
class BoxAnswerer : public QObject {
  public:
    struct Box {
        QString text;
        QString caption;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    BoxAnswerer() {
        qApp->installEventFilter(this);
        // The boxes wait in an event loop of their own; the person looks at the screen often.
        m_look.setInterval(5);
        QObject::connect(&m_look, &QTimer::timeout, this, [this] { AnswerWaitingBoxes(); });
        m_look.start();
    }
    ~BoxAnswerer() override { qApp->removeEventFilter(this); }
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    // The answer to the next box that has none yet.
    void Answer(QMessageBox::StandardButton button) { m_answers.push_back(button); }

    // The boxes that opened since the last call, in the order they opened.
    std::vector<Box> Take() {
        std::vector<Box> seen;
        seen.swap(m_seen);
        return seen;
    }

    // Boxes open on the screen now.
    static std::vector<QMessageBox*> OpenBoxes() {
        std::vector<QMessageBox*> open;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
                open.push_back(box);
        return open;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched)) Read(box);
        return false;
    }

  private:
    void Read(QMessageBox* box) {
        if (Known(m_read, box)) return;
        m_read.emplace_back(box);
        m_seen.push_back({box->text(), box->windowTitle(), box->icon(), box->standardButtons()});
    }

    void AnswerWaitingBoxes() {
        for (QMessageBox* box : OpenBoxes()) {
            if (m_answers.empty()) return;
            if (Known(m_answered, box)) continue;
            Read(box);
            QAbstractButton* button = box->button(m_answers.front());
            if (button == nullptr) continue;  // no such button: left for the test to see
            m_answers.pop_front();
            m_answered.emplace_back(box);
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    // Boxes are made anew for each question, often where the last one was: a box counts as
    // known only while it lives.
    static bool Known(std::vector<QPointer<QMessageBox>>& boxes, QMessageBox* box) {
        std::erase_if(boxes, [](const QPointer<QMessageBox>& known) { return known.isNull(); });
        return std::any_of(boxes.begin(), boxes.end(),
                           [box](const QPointer<QMessageBox>& known) { return known == box; });
    }

    QTimer m_look;
    std::deque<QMessageBox::StandardButton> m_answers;
    std::vector<Box> m_seen;
    std::vector<QPointer<QMessageBox>> m_read;
    std::vector<QPointer<QMessageBox>> m_answered;
};
