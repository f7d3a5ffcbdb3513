// The machine operations of the flash hand-off, written once over the
// platform seam so that both platforms run the same sequence.
#pragma once

#include <string>

// Set once the registers module has been loaded by this process.
extern bool registersModuleLoaded;

// The model code in the installed firmware's version record, read with one
// 16-bit load.
unsigned short deviceModelCode();

// The insmod command for the registers module of the kernel this build is for.
std::string registersModuleCommand();

void loadRegistersModule();
void maskInterrupts();
void blankDisplay();
void startFlashWriter();
