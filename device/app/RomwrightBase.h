// The main screen: the warning, answered with Yes or No.
// A form: it builds its widgets and nothing else.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class RomwrightBase : public QWidget {
    Q_OBJECT
public:
    RomwrightBase(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags fl = Qt::WindowFlags());
    ~RomwrightBase() override;

    QPushButton* pbYes;
    QPushButton* pbNo;
    QLabel* TextLabel1;
};
