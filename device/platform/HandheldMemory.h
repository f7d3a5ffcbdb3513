// Where the handheld kernel maps the firmware's memory windows into every
// process, by the names the handheld's side uses.
#pragma once

#include "cmake/SystemFacts.h"

// The installed firmware's version record, the flash's page holding the record.
constexpr unsigned long handheldVersionRecordAddress = facts::versionRecordAddress;
constexpr unsigned long handheldVersionRecordFlashOffset = facts::versionRecordOffset;

// The hand-off window the firmware's flash writer reads.
constexpr unsigned long handheldHandOffWindowAddress = facts::handOffWindowAddress;
constexpr unsigned long handheldHandOffWindowSize = facts::handOffWindowSize;
