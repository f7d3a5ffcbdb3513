// The application object of the handheld's environment, as far as the device
// updater needs it: a widget application whose loop ends when its main
// widget closes, and whose maximized windows fill the screen.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

class QPEApplication : public QApplication {
    Q_OBJECT
public:
    // The role of the process in the window system; the updater is a client.
    enum Type { Tty, GuiClient, GuiServer };

    QPEApplication(int& argc, char** argv, Type type = GuiClient);

    // Makes widget the main widget and shows it, maximized unless nomax.
    void showMainWidget(QWidget* widget, bool nomax = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void quitIfMainWidgetClosed();
    void fillScreenIfMaximized(QWidget* window);

    QPointer<QWidget> mainWidget;
};
