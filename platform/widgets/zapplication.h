#pragma once

#include <QApplication>
#include <QPointer>

class PlatformTranslator;

// The application object of a handset program. It keeps the command line as the
// program received it, knows the main widget, and installs the platform
// translator that answers the platform's TXT_RID_... identifiers.
class ZApplication : public QApplication {
    Q_OBJECT
public:
    ZApplication(int &argc, char **argv, int type = 1);
    ~ZApplication() override;

    static ZApplication *instance();

    int argc() const { return m_argc; }
    char **argv() const { return m_argv; }
    int type() const { return m_type; }

    void setMainWidget(QWidget *widget);
    QWidget *mainWidget() const;
    // Makes the widget the main widget and shows it as the phone screen.
    void showMainWidget(QWidget *widget);

private:
    int &m_argc;
    char **m_argv = nullptr;
    int m_type = 1;
    QPointer<QWidget> m_mainWidget;
    PlatformTranslator *m_translator = nullptr;
};
