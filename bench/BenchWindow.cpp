#include "BenchWindow.h"

#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <cstdlib>
#include <map>
#include <thread>
#include <utility>

#include "res/Texts.h"
#include "result_list/ListText.h"
#include "window/ControlIds.h"

// The result list, counting how often it is drawn (window thread only).
class CountingList : public QTreeWidget {
  public:
    int Paints() const { return m_paints; }

  protected:
    void paintEvent(QPaintEvent* event) override {
        ++m_paints;
        QTreeWidget::paintEvent(event);
    }

  private:
    int m_paints = 0;
};

void OnWindowThread(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work),
                              Qt::BlockingQueuedConnection);
}

void RunWithWindowThread(int& argc, char** argv, const std::string& sourceDir,
                         const std::function<void()>& runs) {
    const std::string platform =
        "offscreen:configfile=" + sourceDir + "/tests/app/offscreen-1280x1024.json";
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    QApplication app(argc, argv);
    std::thread worker([&app, &runs] {
        runs();
        QMetaObject::invokeMethod(
            &app, [] { QApplication::quit(); }, Qt::QueuedConnection);
    });
    QApplication::exec();
    worker.join();
}

BenchWindow::BenchWindow() {
    OnWindowThread([this] {
        // The window's smallest client area, and its list's place in it.
        constexpr int kWidth = 953, kHeight = 440;
        m_window = std::make_unique<QWidget>();
        QFont font = m_window->font();
        font.setPixelSize(11);
        m_window->setFont(font);
        m_window->resize(kWidth, kHeight);
        m_list = new CountingList();
        m_list->setParent(m_window.get());
        m_list->setGeometry(20, 29, kWidth - 218, kHeight - 48);
        m_list->setRootIsDecorated(false);
        m_status = new QLabel(m_window.get());
        m_status->setGeometry(20, kHeight - 16, kWidth - 218, 14);
        auto* search = new QPushButton(QStringLiteral("Search"), m_window.get());
        search->setGeometry(kWidth - 180, 29, 80, 24);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_window.get());
        cancel->setGeometry(kWidth - 90, 29, 80, 24);
        m_port = std::make_unique<StampingWindowPort>(
            m_window.get(), m_list,
            std::map<int, QWidget*>{{kControlList, m_list},
                                    {kControlStatus, m_status},
                                    {kControlSearch, search},
                                    {kControlCancelSearch, cancel}});
        m_port->SetUpList(LANG_ENGLISH);
        m_window->show();
    });
}

BenchWindow::~BenchWindow() {
    OnWindowThread([this] {
        m_port->BeginClosing();
        m_port.reset();
        m_window.reset();
    });
}

WindowView BenchWindow::Shown() {
    std::vector<std::vector<std::string>> items;
    std::string status;
    OnWindowThread([&] {
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            std::vector<std::string>& cells = items.emplace_back();
            for (int c = 0; c < kListColumnCount; ++c)
                cells.push_back(m_list->topLevelItem(i)->text(c).toStdString());
        }
        status = m_status->text().toStdString();
    });
    return WindowView{std::move(items), std::move(status),
                      static_cast<int>(m_port->TakeBoxes().size())};
}

int BenchWindow::Paints() {
    int paints = 0;
    OnWindowThread([&] { paints = m_list->Paints(); });
    return paints;
}
