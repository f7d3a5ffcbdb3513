#include "device/app/UpdateSequence.h"

#include "device/platform/DeviceControl.h"
#include "device/platform/DevicePlatform.h"
#include "device/platform/HandOffBlock.h"
#include "device/qpe/PowerStatusManager.h"
#include "device/image/UpdateImage.h"

const char* const otherModelMessage = "This Application is only for QV-7300.";
const char* const noExternalPowerMessage = "Use AC adapter, during operating \nthis application.";

const char* runUpdateSequence() {
    if (deviceModelCode() != qv7300ModelCode)
        return otherModelMessage;
    if (PowerStatusManager::readStatus().acLineStatus == 0)
        return noExternalPowerMessage;
    ImageLoadResult image = loadUpdateImage();
    if (image.check != ImageCheck::Accepted)
        return imageCheckMessage(image.check);

    // No way back from here: nothing below is checked.
    maskInterrupts();
    blankDisplay();
    unsigned char* window = handOffWindow();
    // Only a host can fail to give the window; without the block written the
    // flash writer would read whatever an earlier run left there.
    if (!window)
        return nullptr;
    writeHandOffBlock(window, imageBuffer, image.byteCount);
    startFlashWriter();
    return nullptr;
}
