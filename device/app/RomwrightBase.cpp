/*
 * Builds the warning form: two buttons along the bottom and a label above them. Each widget has
 * the form as its parent, so Qt deletes them with it; the clicks are connected in Romwright's
 * constructor, not here.
 */
#include "device/app/RomwrightBase.h"

#include <QLabel>
#include <QPushButton>

// Fixed geometries and no layout: the screens were drawn for the handheld's
// display, and the children stay where they are when the form is maximized.
RomwrightBase::RomwrightBase(QWidget* parent, const char* name, Qt::WindowFlags fl) : QWidget(parent, fl) {
    // main() passes a null name, so the form takes its class name here.
    setObjectName(QString::fromLatin1(name ? name : "RomwrightBase"));
    resize(220, 290);
    setWindowTitle(tr("Flash ROM Update Program"));

    pbYes = new QPushButton(this);
    pbYes->setObjectName(QStringLiteral("pbYes"));
    pbYes->setGeometry(20, 250, 60, 30);
    pbYes->setText(tr("Yes"));

    pbNo = new QPushButton(this);
    pbNo->setObjectName(QStringLiteral("pbNo"));
    pbNo->setGeometry(150, 250, 60, 30);
    pbNo->setText(tr("No"));
    pbNo->setDefault(true);

    TextLabel1 = new QLabel(this, Qt::WindowFlags());
    TextLabel1->setObjectName(QStringLiteral("TextLabel1"));
    TextLabel1->setGeometry(10, 10, 210, 230);
    // The lines are broken by hand because a QLabel does not wrap unless told to. tr() finds a
    // translation by this exact text, so an edit here loses any that exists.
    TextLabel1->setText(tr("\"This application updates the internal Flash\n"
                           " ROM\"\n"
                           "\n"
                           "Warning!\n"
                           "* Before the ROM update, you must first\n"
                           "  backup any data that you want to keep\n"
                           "* Remove any CF or SD cards prior to\n"
                           "  the ROM update\n"
                           "* You must perform a Full-Reset after the\n"
                           "  update is complete\n"
                           "* You must be connected to external AC\n"
                           "  Power during the ROM update\n"
                           "* Do not perform any other operations\n"
                           "  during the ROM update\n"
                           "* This application is for the QV-7300 only"));

    // Yes was created first and would come first in the focus order; this moves it behind No.
    setTabOrder(pbNo, pbYes);
}

RomwrightBase::~RomwrightBase() = default;
