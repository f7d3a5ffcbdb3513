// The upload of both files for romwright-pc: the FTP client of pc/link, once
// it stands on the seam (FileTransferPending.cpp until then).
#pragma once

#include "pc/link/DeviceAddress.h"
#include "pc/link/LocalPath.h"

// Called after each chunk with both files' percentage.
typedef void (*ProgressReport)(int percent, void* context);

// The package, then the image, each checked by its size on the handheld and
// removed again when anything fails; true when both are there whole.
bool transferFiles(const DeviceAddress& address,
                   const LocalPath& packagePath,
                   const LocalPath& imagePath,
                   ProgressReport report,
                   void* context);
