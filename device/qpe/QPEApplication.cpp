#include "QPEApplication.h"

#include <QEvent>
#include <QFont>
#include <QMetaObject>

// The handheld's small system font: the screens' fixed geometries are laid out
// for it, and a desktop-sized default would clip their texts.
static const int systemFontPixelSize = 9;

QPEApplication::QPEApplication(int& argc, char** argv, Type /*type*/) : QApplication(argc, argv) {
    QFont systemFont = font();
    systemFont.setPixelSize(systemFontPixelSize);
    setFont(systemFont);
}

void QPEApplication::showMainWidget(QWidget* widget, bool nomax) {
    if (mainWidget)
        mainWidget->removeEventFilter(this);
    mainWidget = widget;
    widget->installEventFilter(this);
    if (nomax)
        widget->show();
    else
        widget->showMaximized();
}

bool QPEApplication::eventFilter(QObject* watched, QEvent* event) {
    // A close event may still be refused; look once it has been handled.
    if (watched == mainWidget && event->type() == QEvent::Close)
        QMetaObject::invokeMethod(this, &QPEApplication::quitIfMainWidgetClosed, Qt::QueuedConnection);
    return QApplication::eventFilter(watched, event);
}

void QPEApplication::quitIfMainWidgetClosed() {
    if (!mainWidget || !mainWidget->isVisible())
        quit();
}
