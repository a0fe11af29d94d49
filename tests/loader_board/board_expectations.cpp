#include "board_expectations.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "boot_image.h"
#include "fx2/eeprom_write_order.h"
#include "fx2/requests.h"
#include "hex_record.h"
#include "image/hex_image.h"
#include "platform/files/file_system.h"
#include "procedures/part_finder.h"

namespace board_test {

std::string verifyFailed(const std::string& first_difference) {
    return "\nThe old EEPROM contents are in saved_eeprom_image.hex\nError: EEPROM Verify failed\n" +
           first_difference +
           "\nHint: the EEPROM holds what it read back, not 'new.hex': a write-protected or failing part?\n";
}

RunFolders::RunFolders(Firmware firmware) : firmware_(firmware) {
    if (firmware == Firmware::Own) {
        std::filesystem::copy_file(EEPROM_ACCESS_FIRMWARE_PATH, work / "Vend_Ax.hex");
    } else if (firmware == Firmware::OwnWithoutIdentify) {
        std::filesystem::copy_file(FIRMWARE_WITHOUT_IDENTIFY_PATH, work / "Vend_Ax.hex");
    } else {
        work.write("Vend_Ax.hex", FIRMWARE_HEX);
    }
}

std::vector<std::string> RunFolders::boardOptions(const std::string& eeprom_type,
                                                  const std::string& vid_pid) const {
    return {"--board", vid_pid, "--eeprom-type", eeprom_type, "--eeprom", (board / "eeprom.bin").string()};
}

void RunFolders::setEeprom(const Bytes& contents) const {
    board.write("eeprom.bin", std::string(contents.begin(), contents.end()));
}

Bytes RunFolders::eeprom() const {
    const std::string contents = board.read("eeprom.bin");
    return {contents.begin(), contents.end()};
}

const char* const FIRMWARE_HEX =
    ":0400400012345678A8\n"
    ":03000000020040BB\n"
    ":00000001FF\n";

const Bytes FIRMWARE_IMAGE = [] {
    Bytes image(0x44, 0xFF);
    image[0] = 0x02;
    image[1] = 0x00;
    image[2] = 0x40;
    image[0x40] = 0x12;
    image[0x41] = 0x34;
    image[0x42] = 0x56;
    image[0x43] = 0x78;
    return image;
}();

std::string asSavedText(const std::string& text) {
    return platform::textFileBytes(text);
}

std::string toIntelHex(const Bytes& bytes, unsigned base) {
    std::string text;
    for (size_t start = 0; start < bytes.size(); start += 16) {
        const size_t count = std::min<size_t>(16, bytes.size() - start);
        const Bytes chunk(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                          bytes.begin() + static_cast<std::ptrdiff_t>(start + count));
        text += test_support::hexRecord(0, static_cast<uint16_t>(base + start), chunk) + "\n";
    }
    return text + ":00000001FF\n";
}

std::string programHeading(const char* type_line) {
    return std::string(type_line) + "EEPROM action is Program\nFirmware download OK\n";
}

std::string dump(const Bytes& bytes) {
    std::string text = "       ";
    char cell[32];
    for (unsigned column = 0; column < 16; column++) {
        std::snprintf(cell, sizeof cell, " %X ", column);
        text += cell;
    }
    text += '\n';
    for (size_t i = 0; i < bytes.size(); i++) {
        if (i % 16 == 0) {
            std::snprintf(cell, sizeof cell, "%06zX: ", i);
            text += cell;
        }
        std::snprintf(cell, sizeof cell, "%02X ", bytes[i]);
        text += cell;
        if ((i + 1) % 16 == 0) {
            text += '\n';
        }
    }
    return text + '\n';
}

std::string logLine(uint8_t request_type, uint8_t request, unsigned value, const uint8_t* data,
                    size_t length) {
    char head[40];
    std::snprintf(head, sizeof head, "1 %02X %02X %04X 0000 %04zX OK ", request_type, request, value, length);
    return head + test_support::hexDigits(Bytes(data, data + length));
}

std::vector<std::string> blockLogLines(uint8_t request_type, uint8_t request, const Bytes& bytes) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < bytes.size(); start += 64) {
        lines.push_back(logLine(request_type, request, static_cast<unsigned>(start), &bytes[start],
                                std::min<size_t>(64, bytes.size() - start)));
    }
    return lines;
}

namespace {

std::string linesOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace

std::string bootLines(const Bytes& eeprom) {
    return linesOf(fx2boot::summaryLines(fx2boot::decodeBootImage(eeprom)));
}

std::string newImageLines(const Bytes& image) {
    const fx2boot::BootImage boot = fx2boot::decodeBootImage(image);
    if (boot.kind != fx2boot::BootKind::None) return linesOf(fx2boot::summaryLines(boot, "New boot image"));
    char line[120];
    std::snprintf(
        line, sizeof line,
        "Warning: the new image holds no boot record (first byte 0x%02X): the board will enumerate as "
        "04B4:8613\n",
        boot.first_byte);
    return line;
}

std::vector<std::string> writeLogLines(uint8_t request, const Bytes& old_contents,
                                       const Bytes& new_contents) {
    std::vector<std::string> lines;
    for (const EepromWrite& write : orderEepromWrites(old_contents, new_contents)) {
        lines.push_back(logLine(0x40, request, write.address, write.bytes.data(), write.bytes.size()));
    }
    return lines;
}

Bytes firmwareImage(Firmware firmware) {
    if (firmware == Firmware::LoaderFixture) {
        return FIRMWARE_IMAGE;
    }
    // Read as vantrel reads it, so the bytes are those that go to the board.
    HexImage image(MAX_RAM_IMAGE_SIZE, 0xFF);
    image.loadHexFile(
        firmware == Firmware::Own ? EEPROM_ACCESS_FIRMWARE_PATH : FIRMWARE_WITHOUT_IDENTIFY_PATH,
        RunFolder::workingDirectory());
    Bytes bytes(image.getSize());
    for (uint32_t i = 0; i < bytes.size(); i++) {
        bytes[i] = image[i];
    }
    return bytes;
}

std::string identifyLogLine(Firmware firmware, const std::string& part) {
    if (firmware != Firmware::Own) return "1 C0 C6 0000 0000 000C STALL";
    // Our firmware on a board whose part is found where the boot loader looks: a small part that
    // ignores its pins answers all of 0x50-0x57, a large part 0x51; 100 kHz, the default pages.
    const bool small =
        part == "24LC01" || part == "24LC02" || part == "24LC04" || part == "24LC08" || part == "24LC16";
    const Bytes identity{0x45,
                         0x41,
                         0x01,
                         0x01,
                         0x00,
                         static_cast<uint8_t>(small ? 0x01 : 0x02),
                         static_cast<uint8_t>(small ? 0xFF : 0x02),
                         0x00,
                         0x08,
                         0x20,
                         0x01,
                         0x00};
    return logLine(0xC0, bREQUEST_FIRMWARE_IDENTIFY, 0, identity.data(), identity.size());
}

std::vector<std::string> firmwareBootstrapLog(Firmware firmware, const std::string& part) {
    return firmwareBootstrapLog(firmwareImage(firmware), identifyLogLine(firmware, part));
}

std::vector<std::string> firmwareBootstrapLog(const Bytes& image, const std::string& identify_line) {
    std::vector<std::string> lines{"1 40 A0 E600 0000 0001 OK 01"};
    for (uint8_t request_type : {0x40, 0xC0}) {
        const auto blocks = blockLogLines(request_type, 0xA0, image);
        lines.insert(lines.end(), blocks.begin(), blocks.end());
    }
    lines.push_back("1 40 A0 E600 0000 0001 OK 00");
    lines.push_back(identify_line);
    return lines;
}

size_t partProbeTransfers(const std::string& part) {
    return probeAddresses(getEepromType(part)->eepromAccessType).size();
}

std::string settingsLogLine(unsigned page_size, unsigned clock) {
    char line[40];
    std::snprintf(line, sizeof line, "1 40 C6 %04X 0000 0000 OK", clock << 8 | page_size);
    return line;
}

std::vector<std::string> smallPartProbeLog(const Bytes& eeprom) {
    Bytes mirrored(probeAddresses(EepromRequest_Small).size() * MAX_EP0_PACKET_SIZE);
    for (size_t i = 0; i < mirrored.size(); i++) mirrored[i] = eeprom[i % eeprom.size()];
    return blockLogLines(0xC0, EepromRequest_Small, mirrored);
}

std::string requestPrefix(uint8_t request_type, uint8_t request) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "1 %02X %02X", request_type, request);
    return prefix;
}

bool logHas(const std::vector<std::string>& log, const std::string& prefix) {
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& line) { return line.starts_with(prefix); });
}

}  // namespace board_test
