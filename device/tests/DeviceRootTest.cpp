// The host platform stays inside its device root: links planted in place of
// the hand-off window or the image that lead out of it are refused, and
// nothing outside the root is read or written; without the window no flash
// command follows. In a process of its own: the window is mapped once per
// process.
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "device/platform/DevicePlatform.h"
#include "device/platform/DevicePath.h"
#include "tests/support/device/TestDeviceRoot.h"
#include "device/image/UpdateImage.h"
#include "device/app/UpdateSequence.h"

namespace fs = std::filesystem;

class DeviceRootTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        std::string pattern = (fs::temp_directory_path() / "romwright-outside-XXXXXX").string();
        QVERIFY(mkdtemp(pattern.data()));
        outside = pattern;
    }

    void cleanupTestCase() { fs::remove_all(outside); }

    void aLinkInPlaceOfTheWindowLeadingOutIsRefused() {
        const fs::path victim = outside / "victim";
        writeText(victim, "not the device's");
        const fs::path window = root.hostPath("/firmware/handoff-window.bin");
        fs::remove(window);
        fs::create_symlink(victim, window);

        QVERIFY(handOffWindow() == nullptr);
        QCOMPARE(readText(victim), std::string("not the device's"));
    }

    // After the one above: this process has no window. Without a block
    // written, the flash writer must not be started on what lies there.
    void withoutTheWindowNoFlashCommandIsSent() {
        root.removeImages();
        root.putFile(primaryImagePath, makeTestImage(2));
        root.clearPlatformLog();
        std::memset(imageBuffer, 0, sizeof imageBuffer);
        QVERIFY(runUpdateSequence() == nullptr);
        QVERIFY(root.logHasLineStartingWith(std::string("access ") + primaryImagePath));
        QVERIFY(!root.logHasLineStartingWith("ioctl /dev/apm_bios"));
    }

    void linksInPlaceOfTheImageLeadingOutAreRefused() {
        // The first place leads to the machine's own zero device, the second to
        // a good image outside the root: neither may be read.
        const fs::path image = outside / facts::imageFileName;
        const std::vector<unsigned char> good = makeTestImage(2);
        std::ofstream(image, std::ios::binary)
            .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
        root.removeImages();
        fs::create_symlink("/dev/zero", root.hostPath(primaryImagePath));
        fs::create_symlink(image, root.hostPath(secondaryImagePath));

        std::memset(imageBuffer, 0, sizeof imageBuffer);
        QCOMPARE(static_cast<int>(loadUpdateImage().check), static_cast<int>(ImageCheck::NotFound));
    }

    // Every file at a root place opens as the platform opens it (the flags
    // below are its own), so a FIFO would hold it for ever (a hang ends in the
    // test's time limit), a second name would lead out, and a link inside the
    // root is followed no more than one out of it.
    void nothingPlantedAtARootPlaceIsOpened_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("planted");
        const struct {
            const char* place;
            int flags;
        } places[] = {
            {facts::flashFile, O_RDONLY},
            {facts::windowFile, O_RDWR | O_CREAT},
            {facts::platformLog, O_WRONLY | O_CREAT | O_APPEND},
            {facts::apmStatusFile, O_RDONLY | O_NONBLOCK | O_CLOEXEC},
        };
        for (const auto& p : places)
            for (const char* planted : {"FIFO", "hard link out", "link inside"})
                QTest::addRow("%s at %s", planted, p.place) << p.place << p.flags << planted;
    }

    void nothingPlantedAtARootPlaceIsOpened() {
        QFETCH(QString, place);
        QFETCH(int, flags);
        QFETCH(QString, planted);
        const fs::path path = root.hostPath(place.toStdString());
        const fs::path aside = path.string() + ".aside";
        const fs::path victim = root.hostPath("/") + "../" + fs::path(path).filename().string() + "-outside";
        if (fs::exists(fs::symlink_status(path)))
            fs::rename(path, aside);
        else
            writeText(aside, "");
        writeText(victim, "not the device's");
        if (planted == "FIFO")
            QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        else if (planted == "hard link out")
            fs::create_hard_link(victim, path);
        else
            fs::create_symlink(aside.filename(), path);

        const int fd = openDevicePath(place.toStdString().c_str(), flags, 0644);
        if (fd >= 0)
            ::close(fd);
        QCOMPARE(fd, -1);
        QCOMPARE(readText(victim), std::string("not the device's"));
        fs::remove(path);
        fs::remove(victim);
        fs::rename(aside, path);
    }

private:
    static void writeText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string readText(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TestDeviceRoot root;
    fs::path outside;
};

QTEST_GUILESS_MAIN(DeviceRootTest)
#include "DeviceRootTest.moc"
