// The host platform stays inside its device root: links planted in place of
// the hand-off window or the image that lead out of it are refused, and
// nothing outside the root is read or written; without the window no flash
// command follows. In a process of its own: the window is mapped once per
// process.
#include <QTest>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "DevicePlatform.h"
#include "TestDeviceRoot.h"
#include "UpdateImage.h"
#include "UpdateSequence.h"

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
