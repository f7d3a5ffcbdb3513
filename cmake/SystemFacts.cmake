# The system's facts: every port, folder, name, offset and line format that
# more than one part of the system must agree on, written once, here.
#
# Configuring any build generates from this list
#   <build dir>/facts/cmake/SystemFacts.h   for the C++ side (target romwright_facts);
#   build/facts/system_facts.py       for the Python side, at one fixed place
#                                     under the source tree's build/ folder, so
#                                     the simulator, the test harness, the
#                                     end-to-end driver and the benchmarks find
#                                     it from the source tree whichever build
#                                     made it (facts.py, beside this file, loads it).
# Every build writes the same Python module, and only when it changed.

# The updater package the PC uploads and the handheld installs.
set(ROMWRIGHT_PACKAGE_NAME "qpe-appROM")
set(ROMWRIGHT_PACKAGE_VERSION "1.5.0-1")
set(ROMWRIGHT_PACKAGE_FILE_NAME "${ROMWRIGHT_PACKAGE_NAME}_${ROMWRIGHT_PACKAGE_VERSION}_arm.ipk")
set(ROMWRIGHT_PROGRAM_NAME "romwright")
set(ROMWRIGHT_IMAGE_FILE_NAME "ospack.vrom")
# The record "romwright.exe /log" keeps beside itself (or in the user's
# temporary folder); the owner's read-me names it.
set(ROMWRIGHT_ATTEMPT_LOG_FILE_NAME "romwright-log.txt")

# Where the handheld's launcher finds an application: its entry under apps/
# (in the folder of its launcher category), its program in bin/, and the
# picture its entry's Icon names (without .png) in pics/.
set(ROMWRIGHT_QPE_PREFIX "/opt/QtPalmtop")
set(ROMWRIGHT_LAUNCHER_ENTRIES "${ROMWRIGHT_QPE_PREFIX}/apps")
set(ROMWRIGHT_LAUNCHER_CATEGORY "Applications")
set(ROMWRIGHT_PROGRAM_FOLDER "${ROMWRIGHT_QPE_PREFIX}/bin")
set(ROMWRIGHT_PICTURE_FOLDER "${ROMWRIGHT_QPE_PREFIX}/pics")
# The launcher's size for an application's picture.
set(ROMWRIGHT_ICON_SIZE 32)

# Where the PC puts both files on the handheld, and the image's first place.
set(ROMWRIGHT_REMOTE_FOLDER "/home/root/Documents")
set(ROMWRIGHT_IMAGE_SUBFOLDER "application/octet-stream")

# The handheld's address behind the docking station, unless its owner set
# another, and its services there.
set(ROMWRIGHT_DEFAULT_DEVICE_ADDRESS "192.168.129.201")
# The same address as four numbers, as the PC program keeps it.
string(REPLACE "." ", " ROMWRIGHT_DEFAULT_DEVICE_ADDRESS_NUMBERS "${ROMWRIGHT_DEFAULT_DEVICE_ADDRESS}")
set(ROMWRIGHT_FTP_PORT 4242)
set(ROMWRIGHT_BRIDGE_PORT 4243)
# The PC's waits on the bridge: a connect; one line (generous for a docked
# handheld busy installing, yet bounded); one whole exchange, greeting to
# reply, so that a bridge that drips bytes cannot stretch a step without end.
set(ROMWRIGHT_BRIDGE_CONNECT_LIMIT_MS 10000)
set(ROMWRIGHT_BRIDGE_LINE_LIMIT_MS 60000)
set(ROMWRIGHT_BRIDGE_EXCHANGE_LIMIT_MS 120000)
# What the PC holds of one bridge line, however much the bridge sends: the
# rest of a longer line is read and dropped (no such line is the okay).
set(ROMWRIGHT_BRIDGE_LONGEST_LINE 4096)
# The bridge's login password in the handheld's shipped configuration: the
# PC's default setting, and the simulated handheld's.
set(ROMWRIGHT_SHIPPED_BRIDGE_PASSWORD "tavrin")
# The PC's waits on the FTP server: a connect; a login, any answer, and an
# upload or listing in which the handheld moves no byte; one whole listing.
set(ROMWRIGHT_FTP_CONNECT_LIMIT_MS 10000)
set(ROMWRIGHT_FTP_STALL_LIMIT_MS 60000)
set(ROMWRIGHT_FTP_LISTING_LIMIT_MS 120000)
# Preliminary (1xx) replies one command may have before its final one; more
# and the session is out of step. None of them restarts a wait.
set(ROMWRIGHT_FTP_MOST_PRELIMINARY_REPLIES 5)
# The slowest an upload may average: its ceiling is the stall limit and its
# size at this rate, however the handheld trickles.
set(ROMWRIGHT_FTP_SLOWEST_UPLOAD_BYTES_PER_S 4096)
# What the PC holds of what the FTP server sends, however much it sends: a
# reply line (the rest of a longer one is read and dropped); whole replies
# not yet taken (more than any exchange has: the session is out of step).
set(ROMWRIGHT_FTP_LONGEST_REPLY_LINE 4096)
set(ROMWRIGHT_FTP_MOST_WAITING_REPLIES 16)
# The upload: 512 KiB read and sent at a time, one progress report each; the
# data connection's send queue, small so that a piece accepted is on its way
# and what it holds at the end drains within the stall limit on a slow link;
# both files together at most what 32-bit signed sizes hold, as the
# handheld's side counts them.
set(ROMWRIGHT_FTP_UPLOAD_CHUNK_BYTES 0x80000)
set(ROMWRIGHT_FTP_DATA_SEND_QUEUE_BYTES 0x10000)
set(ROMWRIGHT_FTP_LARGEST_TRANSFER_BYTES 0x7FFFFFFF)
# The attempt log: a reply's lines shown before the rest is left out, the
# bytes of a peer's line shown, and the longest line written.
set(ROMWRIGHT_LOG_MOST_REPLY_LINES 50)
set(ROMWRIGHT_LOG_LONGEST_SHOWN_BYTES 200)
set(ROMWRIGHT_LOG_LONGEST_LINE 2045)

# The update image: no header, every field at a fixed offset, little-endian.
set(ROMWRIGHT_FULL_IMAGE_SIZE 0x1000000)
set(ROMWRIGHT_SHORT_IMAGE_SIZE 0xF40000)
set(ROMWRIGHT_CHECKSUM_REGION_SIZE 0xFE0000)
set(ROMWRIGHT_RECORD_OFFSET 0xFF4000)
set(ROMWRIGHT_FALLBACK_RECORD_OFFSET 0xFA1000)
set(ROMWRIGHT_RECORD_SIZE 24)
set(ROMWRIGHT_RECORD_TAG "VELTA QV-series ")
set(ROMWRIGHT_RECORD_RESERVED_FIELD 0x10)
set(ROMWRIGHT_RECORD_VERSION_FIELD 0x12)
set(ROMWRIGHT_RECORD_CHECKSUM_FIELD 0x14)
set(ROMWRIGHT_RECORD_MODEL_CODE_FIELD 0x16)
set(ROMWRIGHT_QV7300_MODEL_CODE 2)

# The block the firmware's flash writer reads from the hand-off window.
set(ROMWRIGHT_HAND_OFF_MAGIC "VELTA-ROMIMAGE00")
set(ROMWRIGHT_HAND_OFF_LENGTH_OFFSET 0x10)
set(ROMWRIGHT_HAND_OFF_HEADER_SIZE 0x20)

# The firmware's memory windows, where the handheld kernel maps them.
set(ROMWRIGHT_VERSION_RECORD_ADDRESS 0xE8FF4000)
set(ROMWRIGHT_HAND_OFF_WINDOW_ADDRESS 0xF2800000)
# The window holds one hand-off block: its header, then a whole image.
math(EXPR ROMWRIGHT_HAND_OFF_WINDOW_SIZE "${ROMWRIGHT_HAND_OFF_HEADER_SIZE} + ${ROMWRIGHT_FULL_IMAGE_SIZE}"
     OUTPUT_FORMAT HEXADECIMAL)

# The handheld's devices the updater drives, and the firmware's own command.
set(ROMWRIGHT_APM_STATUS_FILE "/proc/apm")
set(ROMWRIGHT_APM_DEVICE "/dev/apm_bios")
set(ROMWRIGHT_FRAMEBUFFER_DEVICE "/dev/fb0")
set(ROMWRIGHT_APM_START_FLASH_WRITER 0x4132) # _IO('A', 0x32)

# The simulated handheld's device root: the files that stand for the flash and
# the hand-off window, and the log of what the updater asked of the machine,
# one line a call in these formats (printf's, which Python's % also reads).
set(ROMWRIGHT_FLASH_FILE "/firmware/rom.bin")
set(ROMWRIGHT_WINDOW_FILE "/firmware/handoff-window.bin")
set(ROMWRIGHT_PLATFORM_LOG "/platform.log")
set(ROMWRIGHT_ACCESS_LINE "access %s")
set(ROMWRIGHT_SYSTEM_LINE "system %s")
set(ROMWRIGHT_IOCTL_LINE "ioctl %s flags=0x%x request=0x%lx arg=%lu")

set(ROMWRIGHT_FACTS_INCLUDE_DIR ${CMAKE_BINARY_DIR}/facts)
configure_file(${CMAKE_CURRENT_LIST_DIR}/SystemFacts.h.in ${ROMWRIGHT_FACTS_INCLUDE_DIR}/cmake/SystemFacts.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/system_facts.py.in ${PROJECT_SOURCE_DIR}/build/facts/system_facts.py @ONLY)

add_library(romwright_facts INTERFACE)
target_include_directories(romwright_facts INTERFACE ${ROMWRIGHT_FACTS_INCLUDE_DIR})
