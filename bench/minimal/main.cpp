// The smallest Qt Widgets program with a phone-sized window: the peer against
// which the bench measures the programs' start and memory. With
// HANDSET_REPORT_FIRST_PAINT set it prints "handset: first paint" on stderr
// once its window has been painted and the event loop next waits, exactly as
// the handset programs do. With the argument --text the window shows one line
// of text, so that the start includes loading the fonts, as every program
// that shows a word does. With --keys as well, the line counts the keys
// pressed: the peer of the key-step measurement, one label repainted per key.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
        m_waiting = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                            [this] { reportIfPainted(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window)
            m_painted = true;
        return false;
    }

private:
    void reportIfPainted()
    {
        if (!m_painted)
            return;
        std::fputs("handset: first paint\n", stderr);
        std::fflush(stderr);
        disconnect(m_waiting);
        qApp->removeEventFilter(this);
    }

    QWidget *m_window;
    QMetaObject::Connection m_waiting;
    bool m_painted = false;
};

// Shows the number of keys pressed in the label.
class KeyCounter : public QObject {
public:
    KeyCounter(QWidget *window, QLabel *label)
        : m_label(label)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            m_label->setNum(++m_keys);
        return false;
    }

private:
    QLabel *m_label;
    int m_keys = 0;
};

}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(240, 320);
    const QStringList args = app.arguments();
    std::unique_ptr<KeyCounter> counter;
    if (args.contains(QStringLiteral("--text"))) {
        auto *layout = new QVBoxLayout(&window);
        auto *label = new QLabel(QStringLiteral("Hello"), &window);
        layout->addWidget(label);
        if (args.contains(QStringLiteral("--keys"))) {
            window.setFocusPolicy(Qt::StrongFocus);
            counter = std::make_unique<KeyCounter>(&window, label);
        }
    }
    std::unique_ptr<FirstPaint> report;
    if (!qEnvironmentVariableIsEmpty("HANDSET_REPORT_FIRST_PAINT"))
        report = std::make_unique<FirstPaint>(&window);
    window.show();
    return app.exec();
}
