// The smallest Qt Widgets program with a phone-sized window: the peer against
// which the bench measures the programs' start and memory. With
// HANDSET_REPORT_FIRST_PAINT set it prints "handset: first paint" on stderr
// once its window has been painted and the event loop next waits, exactly as
// the handset programs do. With the argument --text the window shows one line
// of text, so that the start includes loading the fonts, as every program
// that shows a word does.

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

}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(240, 320);
    if (argc > 1 && qstrcmp(argv[1], "--text") == 0) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Hello"), &window));
    }
    std::unique_ptr<FirstPaint> report;
    if (!qEnvironmentVariableIsEmpty("HANDSET_REPORT_FIRST_PAINT"))
        report = std::make_unique<FirstPaint>(&window);
    window.show();
    return app.exec();
}
