// The progress screen: what the LEDs will do while the flash is rewritten.
// A form: it builds its widgets and nothing else.
#pragma once

#include <QWidget>

class QLabel;

class RomwrightExecBase : public QWidget {
    Q_OBJECT
public:
    RomwrightExecBase(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags fl = Qt::WindowFlags());
    ~RomwrightExecBase() override;

    QLabel* TextLabel1;
};
