// The update slot driven through the screens against a device root: each
// check failing in turn, the order of the checks, and the hand-off.
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cstring>

#include "tests/support/device/MessageBoxCatcher.h"
#include "device/qpe/QPEApplication.h"
#include "device/app/Romwright.h"
#include "device/app/RomwrightConfirm.h"
#include "device/app/RomwrightExec.h"
#include "tests/support/device/TestDeviceRoot.h"
#include "device/image/UpdateImage.h"

namespace {
// Spelled out here, not taken from imageCheckMessage(), so a change of wording there fails these
// tests. The space before the line break is part of the text.
const char* const damaged = "Image file for updating are \ndamaged.";
const char* const notForModel = "Image file for updating are \nnot for QV-7300.";

struct Setup {
    unsigned short firmwareModel;
    int acLine;
    const char* imagePath; // null: no image anywhere
    std::vector<unsigned char> image;
};
} // namespace

// Lets QTest carry the image bytes in a QVariant; addColumn() and QFETCH need the type declared.
Q_DECLARE_METATYPE(std::vector<unsigned char>)

class UpdateFlowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. The baseline passes the model and power
    // checks and holds no image, so a test changes just what it is about.
    void init() {
        root.setFirmwareModelCode(2);
        root.setAcLine(1);
        root.removeImages();
        // Later tests compare the whole log, so lines left by an earlier one would fail them.
        root.clearPlatformLog();
        root.zeroWindow();
        // As at start-up: a short read must not see an earlier image.
        std::memset(imageBuffer, 0, sizeof imageBuffer);
        screens = new Romwright(nullptr, nullptr, Qt::WindowFlags());
    }

    // The other two screens are reached through screens, so it must be deleted last.
    void cleanup() {
        delete screens->confirmScreen;
        delete screens->execScreen;
        delete screens;
    }

    void eachFailedCheckShowsItsMessageAndDoesNothingMore_data() {
        QTest::addColumn<int>("firmwareModel");
        // Text rather than a number, so that a row can hold a field too wide for an int.
        QTest::addColumn<QString>("acField");
        QTest::addColumn<bool>("folderAtFirstPlace");
        QTest::addColumn<QString>("imagePath");
        QTest::addColumn<std::vector<unsigned char>>("image");
        QTest::addColumn<QString>("message");

        // Model 2, full size and a matching checksum: a row that uses it fails for another reason
        // than the image.
        const std::vector<unsigned char> good = makeTestImage(2);
        const std::vector<unsigned char> none;
        const QString primary = primaryImagePath;
        const QString secondary = secondaryImagePath;
        const QString power = "Use AC adapter, during operating \nthis application.";
        QTest::newRow("another model") << 3 << "0x01" << false << primary << good
                                       << "This Application is only for QV-7300.";
        // Power and image are both wrong here; the power message shows that power is checked
        // first.
        QTest::newRow("battery only, no image") << 2 << "0x00" << false << QString() << none << power;
        // Wider than a 32-bit long: read the same way on every build.
        QTest::newRow("AC field does not fit") << 2 << "0x100000000" << false << primary << good << power;
        QTest::newRow("no image") << 2 << "0x01" << false << QString() << none << "Image file is not Found.";
        // The file exists with 0 bytes, so it is found and then fails the size rule, unlike the
        // row above.
        QTest::newRow("empty image") << 2 << "0x01" << false << primary << none << damaged;
        QTest::newRow("one byte short") << 2 << "0x01" << false << secondary << makeTestImage(2, 0, 0xFFFFFF)
                                        << damaged;
        // 0xF40000 is a length the size rule admits, but the record lies at 0xFF4000. The buffer
        // cleared in init() gives model 0 there, which is not 2.
        QTest::newRow("short image has no record")
            << 2 << "0x01" << false << primary << makeTestImage(2, 0, 0xF40000) << notForModel;
        // The checksum is off as well, so this row also fixes that the model is judged before the
        // sum.
        QTest::newRow("image for another model")
            << 2 << "0x01" << false << primary << makeTestImage(3, 1) << notForModel;
        QTest::newRow("checksum one off") << 2 << "0x01" << false << secondary << makeTestImage(2, 1) << damaged;
        // The folder opens, so the second place is not tried; its read fails.
        QTest::newRow("folder at the first place, a good image at the second")
            << 2 << "0x01" << true << secondary << good << damaged;
    }

    void eachFailedCheckShowsItsMessageAndDoesNothingMore() {
        QFETCH(int, firmwareModel);
        QFETCH(QString, acField);
        QFETCH(bool, folderAtFirstPlace);
        QFETCH(QString, imagePath);
        QFETCH(std::vector<unsigned char>, image);
        QFETCH(QString, message);
        root.setFirmwareModelCode(static_cast<unsigned short>(firmwareModel));
        root.setAcLineField(acField.toStdString());
        if (folderAtFirstPlace)
            root.putFolder(primaryImagePath);
        // An empty path means no file at all; an empty image with a path still creates a file of 0
        // bytes.
        if (!imagePath.isEmpty())
            root.putFile(imagePath.toStdString(), image);

        MessageBoxCatcher catcher;
        // 0 means the program ended by itself; 99 would come from the guard in runToTheEnd().
        QCOMPARE(runToTheEnd(), 0);

        QCOMPARE(catcher.caught.size(), 1);
        const CaughtMessageBox& box = catcher.caught[0];
        QCOMPARE(box.title, QString("Error"));
        QCOMPARE(box.text, message);
        QCOMPARE(box.icon, static_cast<int>(QMessageBox::Critical));
        QCOMPARE(box.parent, static_cast<QWidget*>(screens));
        QCOMPARE(box.buttonCount, 1);

        QVERIFY(!screens->isVisible());
        QVERIFY(!screens->confirmScreen->isVisible());
        QVERIFY(!screens->execScreen->isVisible());
        // Nothing of the hand-off may have begun: no shell command, no ioctl, and no byte in the
        // window that init() zeroed.
        QVERIFY(!root.logHasLineStartingWith("system "));
        QVERIFY(!root.logHasLineStartingWith("ioctl "));
        QVERIFY(root.windowIsAllZero());
    }

    // AC power and a good image are in place, so only the model can stop the flow. Both later
    // checks log an "access" line, as acceptedImageIsHandedOff() shows, so its absence proves that
    // neither ran.
    void anotherModelReadsNeitherPowerNorImage() {
        root.setFirmwareModelCode(3);
        root.putFile(primaryImagePath, makeTestImage(2));
        MessageBoxCatcher catcher;
        QCOMPARE(runToTheEnd(), 0);
        QCOMPARE(catcher.caught.size(), 1);
        QVERIFY(!root.logHasLineStartingWith("access "));
    }

    // No image is placed, yet the log holds the power check alone: the flow stopped before it
    // looked for one.
    void batteryOnlyStopsBeforeTheImage() {
        root.setAcLine(0);
        MessageBoxCatcher catcher;
        QCOMPARE(runToTheEnd(), 0);
        QCOMPARE(root.platformLog(), (std::vector<std::string>{"access /proc/apm"}));
    }

    // Last: it loads the registers module, once for the whole process.
    void acceptedImageIsHandedOff() {
        const std::vector<unsigned char> image = makeTestImage(2);
        root.putFile(primaryImagePath, image);
        // Its checksum is one off, so loading this file instead would bring up a message box and
        // fail the test.
        root.putFile(secondaryImagePath, makeTestImage(2, 1)); // never looked at

        MessageBoxCatcher catcher;
        // Driven without runToTheEnd(): after the hand-off the screens are expected to stay open,
        // so a wait for the program to end would last until the guard fires.
        qpeApp()->showMainWidget(screens, false);
        QTest::mouseClick(screens->pbYes, Qt::LeftButton);
        QTest::mouseClick(screens->confirmScreen->pbUpdate, Qt::LeftButton);
        // Handles events while it waits. This ioctl is the last call expected, so the log is
        // complete once it appears.
        QTRY_VERIFY(root.logHasLineStartingWith("ioctl /dev/apm_bios"));
        QTest::qWait(50); // a box or a closing screen would show by now

        QCOMPARE(catcher.caught.size(), 0);
        QVERIFY(screens->execScreen->isVisible());
        QVERIFY(screens->confirmScreen->isVisible());
        QVERIFY(!screens->isVisible());

        // The whole sequence is compared, so order counts: power before image, no access to the
        // second place, and the registers module loaded before the writes to its files under
        // /proc.
        const std::vector<std::string> expectedCalls = {
            "access /proc/apm",
            std::string("access ") + primaryImagePath,
            "system insmod /lib/modules/" ROMWRIGHT_KERNEL_RELEASE "/kernel/arch/arm/mach-sa1100/registers.o",
            "system echo 0x0 > /proc/cpu/registers/ICMR",
            "system echo 0x0 > /proc/cpu/registers/OIER",
            "ioctl /dev/fb0 flags=0x2 request=0x4611 arg=3",
            "ioctl /dev/apm_bios flags=0x802 request=0x4132 arg=0",
        };
        QCOMPARE(root.platformLog(), expectedCalls);

        const std::vector<unsigned char> block = root.window();
        // 0x20 bytes of header and 0x1000000 bytes of image.
        QCOMPARE(block.size(), std::size_t(0x1000020));
        // The - 1 leaves out the string's closing zero byte.
        QCOMPARE(std::memcmp(block.data(), facts::handOffMagic, sizeof facts::handOffMagic - 1), 0);
        // Little-endian 0x01000000, which is 16 MiB, the image's size.
        const unsigned char length[4] = {0x00, 0x00, 0x00, 0x01};
        QCOMPARE(std::memcmp(block.data() + 0x10, length, 4), 0);
        // Bytes 0x14 to 0x1F fill the header up to the image at 0x20.
        const unsigned char zeros[12] = {};
        QCOMPARE(std::memcmp(block.data() + 0x14, zeros, 12), 0);
        QVERIFY(std::memcmp(block.data() + 0x20, image.data(), image.size()) == 0);
    }

private:
    // The cast holds because main() creates a QPEApplication.
    static QPEApplication* qpeApp() { return static_cast<QPEApplication*>(qApp); }

    // Yes, then Update, then the application's loop until the program ends.
    int runToTheEnd() {
        qpeApp()->showMainWidget(screens, false);
        // Queued so that the clicks happen inside exec(). A quit requested before the loop starts
        // has no effect, and the run would then hang until the guard.
        QTimer::singleShot(0, screens, [this] {
            QTest::mouseClick(screens->pbYes, Qt::LeftButton);
            QTest::mouseClick(screens->confirmScreen->pbUpdate, Qt::LeftButton);
        });
        // Ends a run that does not finish within 20 seconds, with a code the callers' comparison
        // with 0 rejects.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [] { qApp->exit(99); });
        guard.start(20000);
        return qApp->exec();
    }

    // Shared by all test functions, which is why init() resets its state.
    TestDeviceRoot root;
    Romwright* screens = nullptr;
};

// Written out because the tests need a QPEApplication, which must exist before any widget is
// created.
int main(int argc, char** argv) {
    QPEApplication app(argc, argv, QPEApplication::GuiClient);
    UpdateFlowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "UpdateFlowTest.moc"
