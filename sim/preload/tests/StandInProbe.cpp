// Does below the C library what the handheld's program does, so a test can
// watch the stand-in answer:
//   stand-in-probe FILE
// reads the version record, writes both ends of the hand-off window, runs a
// shell command that would create FILE, issues the flash writer's ioctl and
// reads the APM status, then prints what it read.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/platform/HandheldMemory.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    auto record = reinterpret_cast<const volatile char*>(handheldVersionRecordAddress);
    std::string tag;
    for (int i = 0; i < 16; ++i)
        tag += record[i];
    auto window = reinterpret_cast<volatile unsigned char*>(handheldHandOffWindowAddress);
    window[0] = 0xA5;
    window[handheldHandOffWindowSize - 1] = 0x5A;

    (void)std::system((std::string("touch ") + argv[1]).c_str());
    int fd = ::open(facts::apmDevice, O_RDWR | O_NONBLOCK);
    (void)::ioctl(fd, facts::apmStartFlashWriter, 0UL);
    ::close(fd);
    char apm[128] = "";
    if (FILE* f = std::fopen(facts::apmStatusFile, "r")) {
        if (!std::fgets(apm, sizeof apm, f))
            apm[0] = '\0';
        std::fclose(f);
    }
    std::printf("record %s\napm %s", tag.c_str(), apm);
    return 0;
}
