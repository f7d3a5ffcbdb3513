// The platform seam's once-only and parsing rules, in a process of their own:
// the registers module flag and the windows' mappings last as long as the
// process.
#include <QTest>

#include <sys/mman.h>

#include <fstream>
#include <vector>

#include "device/platform/DeviceControl.h"
#include "device/platform/DevicePlatform.h"
#include "device/platform/HandheldMemory.h"
#include "device/qpe/PowerStatusManager.h"
#include "tests/support/device/TestDeviceRoot.h"

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    // Has to make the first load of this process: with the flag already set, no insmod line would
    // be logged.
    void registersModuleIsLoadedOncePerProcess() {
        root.clearPlatformLog();
        loadRegistersModule();
        loadRegistersModule();
        maskInterrupts();
        const std::string insmod = "system " + registersModuleCommand();
        // The whole log is compared, so a second insmod line or a changed order of the two
        // register writes fails.
        QCOMPARE(root.platformLog(), (std::vector<std::string>{insmod, "system echo 0x0 > /proc/cpu/registers/ICMR",
                                                               "system echo 0x0 > /proc/cpu/registers/OIER"}));
        QVERIFY(registersModuleLoaded);
    }

    void acLineStatusIsTheFourthApmField_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("acLine");
        QTest::newRow("on mains") << "1.16 1.2 0x03 0x01 0x00 0x01 100% -1 ?" << 1;
        QTest::newRow("battery only") << "1.16 1.2 0x03 0x00 0x00 0x01 64% 120 min" << 0;
        QTest::newRow("backup power") << "1.16 1.2 0x03 0x02 0x00 0x01 64% -1 ?" << 2;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("cut short") << "1.16 1.2 0x03" << 0;
        QTest::newRow("not a number") << "1.16 1.2 0x03 on 0x00 0x01 64% -1 ?" << 0;
        QTest::newRow("unknown") << "1.16 1.2 0x03 0xff 0x00 0x01 64% -1 ?" << 0xff;
        // Read with one width on every build: what does not fit an int is
        // unreadable, not saturated (a 32-bit long) or cut (a 64-bit one).
        QTest::newRow("largest that fits") << "1.16 1.2 0x03 0x7fffffff 0x00 0x01 64% -1 ?" << 0x7fffffff;
        QTest::newRow("beyond an int") << "1.16 1.2 0x03 0xffffffff 0x00 0x01 64% -1 ?" << 0;
        QTest::newRow("wider than 32 bits") << "1.16 1.2 0x03 0x100000000 0x00 0x01 64% -1 ?" << 0;
        QTest::newRow("wider than 64 bits") << "1.16 1.2 0x03 0x10000000000000000 0x00 0x01 64% -1 ?" << 0;
        // The whole field must be the number: the C library's reading stops at a NUL.
        const char nulInside[] = "1.16 1.2 0x03 1\0ff 0x00 0x01 64% -1 ?";
        QTest::newRow("a NUL inside") << QString::fromLatin1(nulInside, sizeof nulInside - 1) << 0;
    }

    void acLineStatusIsTheFourthApmField() {
        QFETCH(QString, line);
        QFETCH(int, acLine);
        const QByteArray bytes = line.toLatin1();
        QCOMPARE(parseApmStatus(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))).acLineStatus,
                 acLine);
    }

    // readStatus() opens the file anew on each call, so the second setAcLine() shows at once.
    void powerStatusIsReadFromTheDeviceRoot() {
        root.setAcLine(0);
        QCOMPARE(PowerStatusManager::readStatus().acLineStatus, 0);
        root.setAcLine(1);
        QCOMPARE(PowerStatusManager::readStatus().acLineStatus, 1);
        QCOMPARE(PowerStatusManager::readStatus().batteryPercent, 87);
    }

    // The host maps the simulated flash and window wherever it can; the
    // handheld's addresses may be taken (AddressSanitizer holds that range).
    void windowsAreMappedWhileTheHandheldsAddressesAreTaken() {
        // MAP_FIXED_NOREPLACE does not push out a mapping that is already there. Whether this
        // claims the page or finds it claimed, the address is taken, so the result is not looked
        // at.
        for (unsigned long address : {handheldVersionRecordAddress, handheldHandOffWindowAddress})
            ::mmap(reinterpret_cast<void*>(address), 0x1000, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);

        // The mapping is made on the first call and then kept, so the addresses have to be taken
        // before this line.
        const volatile unsigned char* record = firmwareVersionRecord();
        QVERIFY(record != nullptr);
        std::ifstream flash(root.hostPath("/firmware/rom.bin"), std::ios::binary);
        flash.seekg(static_cast<std::streamoff>(handheldVersionRecordFlashOffset));
        std::vector<unsigned char> page(0x1000);
        flash.read(reinterpret_cast<char*>(page.data()), static_cast<std::streamsize>(page.size()));
        for (std::size_t i = 0; i < page.size(); ++i)
            QCOMPARE(int(record[i]), int(page[i]));

        unsigned char* window = handOffWindow();
        QVERIFY(window != nullptr);
        window[0] = 0x5A;
        // Marks the first and last byte of the window, so that a mapping or file of the wrong
        // length shows up.
        window[handheldHandOffWindowSize - 1] = 0xA5;
        const std::vector<unsigned char> written = root.window();
        QCOMPARE(written.size(), std::size_t(handheldHandOffWindowSize));
        QCOMPARE(int(written.front()), 0x5A);
        QCOMPARE(int(written.back()), 0xA5);
        root.zeroWindow();
    }

private:
    TestDeviceRoot root;
};

// No test here needs a widget, so the program runs on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(PlatformTest)
#include "PlatformTest.moc"
