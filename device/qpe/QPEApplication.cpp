#include "device/qpe/QPEApplication.h"

#include <QEvent>
#include <QFont>
#include <QMetaObject>
#include <QScreen>

// The handheld's small system font: the screens' fixed geometries are laid out
// for it, and a desktop-sized default would clip their texts.
static const int systemFontPixelSize = 9;

QPEApplication::QPEApplication(int& argc, char** argv, Type /*type*/) : QApplication(argc, argv) {
    QFont systemFont = font();
    systemFont.setPixelSize(systemFontPixelSize);
    setFont(systemFont);
    // Watches every window, not only the main widget: each screen is shown maximized.
    installEventFilter(this);
}

void QPEApplication::showMainWidget(QWidget* widget, bool nomax) {
    mainWidget = widget;
    if (nomax)
        widget->show();
    else
        widget->showMaximized();
}

bool QPEApplication::eventFilter(QObject* watched, QEvent* event) {
    // A close event may still be refused; look once it has been handled.
    if (watched == mainWidget && event->type() == QEvent::Close)
        QMetaObject::invokeMethod(this, &QPEApplication::quitIfMainWidgetClosed, Qt::QueuedConnection);
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        // After the platform has had its turn at the new window's geometry.
        QPointer<QWidget> window = static_cast<QWidget*>(watched);
        QMetaObject::invokeMethod(
            this, [this, window] { fillScreenIfMaximized(window); }, Qt::QueuedConnection);
    }
    return QApplication::eventFilter(watched, event);
}

void QPEApplication::fillScreenIfMaximized(QWidget* window) {
    // On the handheld the window system maximizes; on a bare X display
    // nobody does, and a screen would keep its form's size in a corner.
    if (!window || !window->isVisible() || !window->isMaximized() || !window->screen())
        return;
    const QRect available = window->screen()->availableGeometry();
    if (window->geometry() == available)
        return;
    window->setGeometry(available);
    // A new geometry may count as leaving the maximized state; it is still maximized.
    if (!window->isMaximized())
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void QPEApplication::quitIfMainWidgetClosed() {
    if (!mainWidget || !mainWidget->isVisible())
        quit();
}
