#include "HostRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "BeneathRoot.h"

std::string deviceRoot() {
    const char* root = std::getenv("ROMWRIGHT_DEVICE_ROOT");
    std::string base = root ? root : "";
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

void recordPlatformCall(const std::string& line) {
    int fd = openBeneathDeviceRoot("/platform.log", O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    std::string text = line + "\n";
    (void)::write(fd, text.data(), text.size());
    ::close(fd);
}
