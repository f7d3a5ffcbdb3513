/*
 * Connects the two buttons: one closes this screen, the other hands over to the main screen.
 */
#include "device/app/RomwrightConfirm.h"

#include <QPushButton>

#include "device/app/Romwright.h"

RomwrightConfirm::RomwrightConfirm(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : RomwrightConfirmBase(parent, name, fl) {
    connect(pbUpdate, &QPushButton::clicked, this, &RomwrightConfirm::update);
    connect(pbCancel, &QPushButton::clicked, this, &RomwrightConfirm::cancel);
}

RomwrightConfirm::~RomwrightConfirm() = default;

// Only this screen closes; the main screen stays hidden.
void RomwrightConfirm::cancel() { close(); }

// The main screen sets romwrightInstance before it creates this one. showexec() only schedules the
// update, so the click handler returns before the work starts.
void RomwrightConfirm::update() { romwrightInstance->showexec(); }
