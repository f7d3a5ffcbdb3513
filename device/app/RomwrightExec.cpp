/*
 * Passes its arguments on to the form and adds no behaviour.
 */
#include "device/app/RomwrightExec.h"

RomwrightExec::RomwrightExec(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : RomwrightExecBase(parent, name, fl) {}

RomwrightExec::~RomwrightExec() = default;
