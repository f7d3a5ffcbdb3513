/*
 * Builds the confirmation form: Update and Cancel along the bottom, the LED instructions above
 * them. The widgets are children of the form, which deletes them; RomwrightConfirm connects the
 * buttons.
 */
#include "device/app/RomwrightConfirmBase.h"

#include <QLabel>
#include <QPushButton>

// Fixed geometries and no layout: the screens were drawn for the handheld's
// display, and the children stay where they are when the form is maximized.
RomwrightConfirmBase::RomwrightConfirmBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl) {
    // The main screen passes on the name it was given, so a null there makes this form use its own
    // class name.
    setObjectName(QString::fromLatin1(name ? name : "RomwrightConfirmBase"));
    resize(216, 290);
    setWindowTitle(tr("Flash ROM Update Program"));

    pbCancel = new QPushButton(this);
    pbCancel->setObjectName(QStringLiteral("pbCancel"));
    // Ends at x = 200 and y = 280, inside the 216 by 290 form.
    pbCancel->setGeometry(140, 250, 60, 30);
    pbCancel->setText(tr("Cancel"));
    pbCancel->setDefault(true);

    pbUpdate = new QPushButton(this);
    pbUpdate->setObjectName(QStringLiteral("pbUpdate"));
    pbUpdate->setGeometry(20, 250, 60, 30);
    pbUpdate->setText(tr("Update"));

    TextLabel1 = new QLabel(this, Qt::WindowFlags());
    TextLabel1->setObjectName(QStringLiteral("TextLabel1"));
    // Ends at y = 230, which leaves 20 pixels above the buttons at 250.
    TextLabel1->setGeometry(10, 10, 200, 220);
    TextLabel1->setText(tr("After pressing the Update button, please\n"
                           "wait for several seconds.  The Email and\n"
                           "Battery charge LEDs will be lit with Green\n"
                           "and Orange respectively.\n"
                           "\n"
                           "Please do not perform any operations on\n"
                           "the QV-7300 while the LEDs are on.\n"
                           "After several minutes, both LEDs will turn\n"
                           "off.  Perform a Full-Reset after the LEDs\n"
                           "turn off."));

    // Same as the creation order above; stated here, it holds even if the widgets are created in
    // another order.
    setTabOrder(pbCancel, pbUpdate);
}

RomwrightConfirmBase::~RomwrightConfirmBase() = default;
