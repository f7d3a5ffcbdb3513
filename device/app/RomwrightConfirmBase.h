// The confirmation screen: the LED instructions, with Update or Cancel.
// A form: it builds its widgets and nothing else.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class RomwrightConfirmBase : public QWidget {
    Q_OBJECT
public:
    RomwrightConfirmBase(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags fl = Qt::WindowFlags());
    ~RomwrightConfirmBase() override;

    QPushButton* pbCancel;
    QPushButton* pbUpdate;
    QLabel* TextLabel1;
};
