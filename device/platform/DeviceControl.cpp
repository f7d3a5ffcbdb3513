#include "DeviceControl.h"

#include <fcntl.h>

#include "DevicePlatform.h"

#ifndef ROMWRIGHT_KERNEL_RELEASE
#error "ROMWRIGHT_KERNEL_RELEASE names the handheld kernel the registers module belongs to"
#endif

bool registersModuleLoaded = false;

namespace {
const unsigned long versionRecordModelCodeField = 0x16;
const unsigned long framebufferBlank = 0x4611; // FBIOBLANK
const unsigned long framebufferPowerdown = 3;   // VESA powerdown in the handheld kernel
const unsigned long apmStartFlashWriter = 0x4132; // _IO('A', 0x32), the firmware's own command
} // namespace

unsigned short deviceModelCode() {
    const volatile unsigned char* record = firmwareVersionRecord();
    if (!record)
        return 0;
    const volatile unsigned char* field = record + versionRecordModelCodeField;
    return static_cast<unsigned short>(field[0] | (field[1] << 8));
}

std::string registersModuleCommand() {
    return std::string("insmod /lib/modules/") + ROMWRIGHT_KERNEL_RELEASE +
           "/kernel/arch/arm/mach-sa1100/registers.o";
}

void loadRegistersModule() {
    // Set before the command runs: a failed insmod is not retried either.
    if (registersModuleLoaded)
        return;
    registersModuleLoaded = true;
    runShellCommand(registersModuleCommand().c_str());
}

void maskInterrupts() {
    loadRegistersModule();
    runShellCommand("echo 0x0 > /proc/cpu/registers/ICMR");
    runShellCommand("echo 0x0 > /proc/cpu/registers/OIER");
}

void blankDisplay() { deviceIoctl("/dev/fb0", O_RDWR, framebufferBlank, framebufferPowerdown); }

void startFlashWriter() { deviceIoctl("/dev/apm_bios", O_RDWR | O_NONBLOCK, apmStartFlashWriter, 0); }
