#include "QPEApplication.h"

#include <QEvent>
#include <QMetaObject>

QPEApplication::QPEApplication(int& argc, char** argv, Type /*type*/) : QApplication(argc, argv) {}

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
