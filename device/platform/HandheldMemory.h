// Where the handheld kernel maps the firmware's memory windows into every
// process: the one place these addresses are written.
#pragma once

// The installed firmware's version record, the flash's page at 0xFF4000.
constexpr unsigned long handheldVersionRecordAddress = 0xE8FF4000UL;
constexpr unsigned long handheldVersionRecordFlashOffset = 0xFF4000UL;

// The hand-off window the firmware's flash writer reads.
constexpr unsigned long handheldHandOffWindowAddress = 0xF2800000UL;
constexpr unsigned long handheldHandOffWindowSize = 0x1000020UL;
