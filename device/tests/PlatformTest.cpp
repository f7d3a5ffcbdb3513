// The platform seam's once-only and parsing rules, in a process of their own:
// the registers module flag lasts as long as the process.
#include <QTest>

#include "DeviceControl.h"
#include "PowerStatusManager.h"
#include "TestDeviceRoot.h"

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void registersModuleIsLoadedOncePerProcess() {
        root.clearPlatformLog();
        loadRegistersModule();
        loadRegistersModule();
        maskInterrupts();
        const std::string insmod = "system " + registersModuleCommand();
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
    }

    void acLineStatusIsTheFourthApmField() {
        QFETCH(QString, line);
        QFETCH(int, acLine);
        QCOMPARE(parseApmStatus(line.toStdString()).acLineStatus, acLine);
    }

    void powerStatusIsReadFromTheDeviceRoot() {
        root.setAcLine(0);
        QCOMPARE(PowerStatusManager::readStatus().acLineStatus, 0);
        root.setAcLine(1);
        QCOMPARE(PowerStatusManager::readStatus().acLineStatus, 1);
        QCOMPARE(PowerStatusManager::readStatus().batteryPercent, 87);
    }

private:
    TestDeviceRoot root;
};

QTEST_GUILESS_MAIN(PlatformTest)
#include "PlatformTest.moc"
