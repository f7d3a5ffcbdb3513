#include "device/app/RomwrightExecBase.h"

#include <QLabel>

// Fixed geometries and no layout: the screens were drawn for the handheld's
// display, and the children stay where they are when the form is maximized.
RomwrightExecBase::RomwrightExecBase(QWidget* parent, const char* name, Qt::WindowFlags fl) : QWidget(parent, fl) {
    setObjectName(QString::fromLatin1(name ? name : "RomwrightExecBase"));
    resize(212, 290);
    setWindowTitle(tr("Flash ROM Update Program"));

    TextLabel1 = new QLabel(this, Qt::WindowFlags());
    TextLabel1->setObjectName(QStringLiteral("TextLabel1"));
    TextLabel1->setGeometry(10, 10, 200, 220);
    TextLabel1->setText(tr("Update in progress\n"
                           "\n"
                           "\n"
                           "During the update the Email and Battery\n"
                           "charge LEDs will be lit with Green and\n"
                           "Orange respectively.  Please do not\n"
                           "perform any operations on the QV-7300\n"
                           "while the LEDs are on.  After several\n"
                           "minutes, both LEDs will turn off. \n"
                           "Perform a Full-Reset after the LEDs\n"
                           "turn off."));
}

RomwrightExecBase::~RomwrightExecBase() = default;
