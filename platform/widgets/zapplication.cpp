/*
 * Sets up what the handset's programs share before any window exists: style, font, palette and
 * translator. After that it only keeps track of the main widget and brings it to the screen.
 */
#include "zapplication.h"

#include "firstpaintreport.h"
#include "handsetlook.h"
#include "handsetscreen.h"
#include "platformtranslator.h"

#include <QPalette>
#include <QStyle>
#include <QWidget>
#include <QStyleFactory>

// m_argc is a reference, so the caller's variable must outlive this object.
ZApplication::ZApplication(int &argc, char **argv, int type)
    : QApplication(argc, argv)
    , m_argc(argc)
    , m_argv(argv)
    , m_type(type)
{
    // One look for every handset program, whatever the desktop's theme.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        setStyle(fusion);
    setFont(Handset::Look::textFont());
    // Read after setStyle(), so that the roles not set below come from the style now in use.
    QPalette pal = style()->standardPalette();
    pal.setColor(QPalette::Window, Handset::Look::dialogBackground());
    pal.setColor(QPalette::WindowText, Handset::Look::listText());
    pal.setColor(QPalette::Base, Handset::Look::listBackground());
    pal.setColor(QPalette::Text, Handset::Look::listText());
    pal.setColor(QPalette::Highlight, Handset::Look::highlight());
    pal.setColor(QPalette::HighlightedText, Handset::Look::listText());
    pal.setColor(QPalette::Button, Handset::Look::buttonBackground());
    pal.setColor(QPalette::ButtonText, Handset::Look::listText());
    setPalette(pal);

    m_translator = new PlatformTranslator(this);
    installTranslator(m_translator);
    Handset::FirstPaintReport::installIfAsked(this);
}

ZApplication::~ZApplication()
{
    removeTranslator(m_translator);
}

// Null when there is no application object or it is not a ZApplication.
ZApplication *ZApplication::instance()
{
    return qobject_cast<ZApplication *>(QCoreApplication::instance());
}

void ZApplication::setMainWidget(QWidget *widget)
{
    // Held in a QPointer, so mainWidget() turns null once the widget is deleted.
    m_mainWidget = widget;
}

QWidget *ZApplication::mainWidget() const
{
    return m_mainWidget;
}

void ZApplication::showMainWidget(QWidget *widget)
{
    setMainWidget(widget);
    // A null widget only clears the main widget; nothing is shown.
    if (!widget)
        return;
    Handset::Screen::prepare(widget);
    widget->show();
    Handset::Screen::bringToFront(widget);
}
