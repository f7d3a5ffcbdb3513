#include "device/platform/DeviceControl.h"

#include <fcntl.h>

#include <cstdint>

#include "device/platform/DevicePlatform.h"
#include "image/ImageLayout.h"

#ifndef ROMWRIGHT_KERNEL_RELEASE
#error "ROMWRIGHT_KERNEL_RELEASE names the handheld kernel the registers module belongs to"
#endif

bool registersModuleLoaded = false;

namespace {
const unsigned long framebufferBlank = 0x4611; // FBIOBLANK
const unsigned long framebufferPowerdown = 3;  // VESA powerdown in the handheld kernel
} // namespace

// The field is read in place, little-endian as the handheld is.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the model code is read as a native 16-bit word");

unsigned short deviceModelCode() {
    const volatile unsigned char* record = firmwareVersionRecord();
    if (!record)
        return 0;
    // A firmware window, where the width of an access can matter: one 16-bit
    // load (the record is page-aligned, the field even).
    return *reinterpret_cast<const volatile std::uint16_t*>(record + recordModelCodeField);
}

std::string registersModuleCommand() {
    return std::string("insmod /lib/modules/") + ROMWRIGHT_KERNEL_RELEASE + "/kernel/arch/arm/mach-sa1100/registers.o";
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

void blankDisplay() { deviceIoctl(facts::framebufferDevice, O_RDWR, framebufferBlank, framebufferPowerdown); }

void startFlashWriter() { deviceIoctl(facts::apmDevice, O_RDWR | O_NONBLOCK, facts::apmStartFlashWriter, 0); }
