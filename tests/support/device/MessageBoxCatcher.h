// Dismisses every message box that opens while it lives, recording what it
// showed, so tests never wait on a person.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

struct CaughtMessageBox {
    QString title;
    QString text;
    int icon;
    QWidget* parent;
    int buttonCount;
};

class MessageBoxCatcher : public QObject {
    Q_OBJECT
public:
    MessageBoxCatcher();

    QList<CaughtMessageBox> caught;

private:
    void dismissActiveBox();

    QTimer poll;
};
