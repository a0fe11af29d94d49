// hexconv -x against the peers of the field: generated HEX files (random images with holes, records
// in random order, overlaps that agree, extended segment and linear addresses, start addresses,
// up to several MiB) are read by hexconv, objcopy and srec_cat (where installed), and every result
// must be the generated image; images that hexconv -x writes are read back by the peers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "hex_record.h"
#include "process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::hexRecord;
using test_support::ProcessResult;
using test_support::TempDir;

// The program's path in PATH, or empty.
std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir) / name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return {};
}

ProcessResult run(const TempDir& dir, std::vector<std::string> args) {
    test_support::ProcessOptions options;
    options.cwd = dir.path();
    return test_support::runProcess(args, options);
}

std::string hexByte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
}

enum class Addressing { Plain, Segment, Linear };

struct Generated {
    std::string image;  // from address 0, holes filled
    std::size_t lowest = 0;
    std::string text;
};

std::vector<std::uint8_t> bytesOf(const std::string& image, std::size_t start, std::size_t count) {
    return std::vector<std::uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(start),
                                     image.begin() + static_cast<std::ptrdiff_t>(start + count));
}

// One data record with the address record that places it, as lines of their own.
std::string placedRecord(Addressing addressing, std::mt19937& rng, std::size_t address,
                         const std::vector<std::uint8_t>& bytes, const std::string& line_end) {
    std::string text;
    std::size_t offset = address;
    if (addressing == Addressing::Linear) {
        const auto upper = static_cast<std::uint16_t>(address >> 16);
        text +=
            hexRecord(0x04, 0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)}) +
            line_end;
        offset = address & 0xFFFF;
    } else if (addressing == Addressing::Segment) {
        // Any paragraph that keeps the record inside its segment.
        const std::size_t lowest_paragraph =
            address + bytes.size() > 0x10000 ? (address + bytes.size() - 0x10000 + 15) / 16 : 0;
        const std::size_t highest_paragraph = std::min<std::size_t>(address / 16, 0xFFFF);
        const std::size_t paragraph = lowest_paragraph + rng() % (highest_paragraph - lowest_paragraph + 1);
        text += hexRecord(0x02, 0,
                          {static_cast<std::uint8_t>(paragraph >> 8), static_cast<std::uint8_t>(paragraph)}) +
                line_end;
        offset = address - paragraph * 16;
    }
    return text + hexRecord(0x00, static_cast<std::uint16_t>(offset), bytes) + line_end;
}

struct PeerCase {
    Addressing addressing;
    std::size_t size;
    bool shuffled;
    // Records written twice over, in part (overlaps that agree). objcopy loses bytes next to
    // such overlaps, so these files are compared with srec_cat alone.
    bool overlaps;
};

// A random image of size bytes below the addressing's limit, in blocks with holes between them,
// written as records of random lengths.
Generated generate(std::mt19937& rng, const PeerCase& c, char fill) {
    const Addressing addressing = c.addressing;
    const std::size_t size = c.size;
    const std::size_t limit = addressing == Addressing::Plain     ? 0x10000
                              : addressing == Addressing::Segment ? 0x10FFEF
                                                                  : 0x1000000;
    Generated g;
    g.lowest = rng() % std::min<std::size_t>(limit - size, 0x30000);
    g.image.assign(g.lowest, fill);
    while (g.image.size() < g.lowest + size) {
        const std::size_t block = 1 + rng() % 5000;
        for (std::size_t i = 0; i < block && g.image.size() < g.lowest + size; ++i) {
            g.image.push_back(static_cast<char>(rng()));
        }
        if (g.image.size() < g.lowest + size) {
            g.image.append(rng() % 3000, fill);
        }
    }
    g.image.resize(g.lowest + size);
    // The image starts and ends with data bytes, which records hold.
    g.image[g.lowest] = g.image.back() = static_cast<char>(fill ^ 1);

    const std::string line_end = rng() % 2 ? "\r\n" : "\n";
    std::vector<std::string> units;
    std::size_t address = g.lowest;
    while (address < g.image.size()) {
        if (g.image[address] == fill && rng() % 8 != 0) {
            ++address;  // mostly a hole; now and then fill bytes are records too
            continue;
        }
        const std::size_t count = std::min<std::size_t>(1 + rng() % 255, g.image.size() - address);
        units.push_back(placedRecord(addressing, rng, address, bytesOf(g.image, address, count), line_end));
        if (c.overlaps && rng() % 10 == 0) {
            const std::size_t part = rng() % count;
            units.push_back(placedRecord(addressing, rng, address + part,
                                         bytesOf(g.image, address + part, 1 + rng() % (count - part)),
                                         line_end));
        }
        address += count;
    }
    units.push_back(hexRecord(0x03, 0, {0x12, 0x34, 0x00, 0x00}) + line_end);
    units.push_back(hexRecord(0x05, 0, {0x00, 0x00, 0x01, 0x00}) + line_end);
    if (c.shuffled) {
        std::shuffle(units.begin(), units.end(), rng);
    }
    for (const std::string& unit : units) {
        g.text += unit;
    }
    g.text += ":00000001FF" + line_end;
    return g;
}

class HexconvPeers : public ::testing::Test {
protected:
    void SetUp() override {
        objcopy = findProgram("objcopy");
        srec_cat = findProgram("srec_cat");
        ASSERT_FALSE(objcopy.empty()) << "objcopy (binutils) is needed; scripts/setup.sh installs it";
    }

    // The binary that objcopy makes of the HEX file, from its lowest address on.
    std::string objcopyBinary(const TempDir& dir, const std::string& hex, char fill) const {
        const ProcessResult r =
            run(dir, {objcopy, "-I", "ihex", "-O", "binary",
                      "--gap-fill=" + hexByte(static_cast<unsigned char>(fill)), hex, "objcopy.bin"});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        return dir.read("objcopy.bin");
    }

    // The binary that srec_cat makes of the HEX file, from address 0 to end.
    std::string srecCatBinary(const TempDir& dir, const std::string& hex, char fill, std::size_t end) const {
        const ProcessResult r =
            run(dir, {srec_cat, hex, "-intel", "-fill", hexByte(static_cast<unsigned char>(fill)), "0",
                      std::to_string(end), "-o", "srec_cat.bin", "-binary"});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        return dir.read("srec_cat.bin");
    }

    std::string objcopy, srec_cat;
};

TEST_F(HexconvPeers, GeneratedFilesReadAlike) {
    // srec_cat takes seconds for a shuffled file of a few MiB, so the largest one keeps its order.
    const PeerCase cases[] = {
        {Addressing::Plain, 3000, true, false},      {Addressing::Plain, 60000, true, true},
        {Addressing::Segment, 200000, true, false},  {Addressing::Segment, 900000, false, true},
        {Addressing::Linear, 100000, true, true},    {Addressing::Linear, 1 << 20, true, false},
        {Addressing::Linear, 5 << 20, false, false},
    };
    std::mt19937 rng(424242);
    for (const PeerCase& c : cases) {
        const char fill = static_cast<char>(rng());
        const Generated g = generate(rng, c, fill);
        SCOPED_TRACE("addressing " + std::to_string(static_cast<int>(c.addressing)) + ", size " +
                     std::to_string(c.size) + ", lowest " + std::to_string(g.lowest));
        TempDir dir;
        dir.write("in.hex", g.text);

        const ProcessResult r = run(dir, {HEXCONV_BINARY, "in.hex", "-x", "-s",
                                          "-fh=" + hexByte(static_cast<unsigned char>(fill)).substr(2)});
        ASSERT_EQ(r.exit_status, 0) << r.out;
        EXPECT_TRUE(dir.read("in.bin") == g.image) << "hexconv -x";
        if (!c.overlaps) {
            EXPECT_TRUE(objcopyBinary(dir, "in.hex", fill) == g.image.substr(g.lowest)) << "objcopy";
        }
        if (!srec_cat.empty()) {
            EXPECT_TRUE(srecCatBinary(dir, "in.hex", fill, g.image.size()) == g.image) << "srec_cat";
        }
    }
    if (srec_cat.empty()) {
        GTEST_SKIP() << "srec_cat is not installed; compared with objcopy only";
    }
}

// sdcc writes records of up to 32 bytes out of address order: the default mode refuses its file,
// -x reads it as objcopy does.
TEST_F(HexconvPeers, OurFirmwareAsSdccWritesIt) {
    TempDir dir;
    dir.write("firmware.ihx", test_support::readFile(FIRMWARE_IHX));
    const ProcessResult refused = run(dir, {HEXCONV_BINARY, "firmware.ihx", "-h", "-s"});
    EXPECT_EQ(refused.exit_status, 252);
    EXPECT_TRUE(
        refused.out.starts_with("Error: Input hex file \"firmware.ihx\" is'nt IntelHex format or "
                                "corrupted.\r\nHint: line "))
        << refused.out;
    EXPECT_TRUE(
        refused.out.ends_with("(records out of address order or overlapping); -x reads this file\r\n"))
        << refused.out;
    const ProcessResult r = run(dir, {HEXCONV_BINARY, "firmware.ihx", "-h", "-x", "-s"});
    ASSERT_EQ(r.exit_status, 0) << r.out;
    const std::string image = dir.read("firmware.bin");
    EXPECT_GT(image.size(), 256u);
    EXPECT_TRUE(objcopyBinary(dir, "firmware.ihx", '\xFF') == image);
}

TEST_F(HexconvPeers, ExtendedOutputReadsBackAlike) {
    const std::size_t sizes[] = {1000, 0x10000, 0x10001, 3 << 20, 0x1000000};
    std::mt19937 rng(99);
    for (const std::size_t size : sizes) {
        const char fill = '\xFF';
        std::string image(size, fill);
        // Data in runs with holes; the first and last bytes are data, so every peer starts and
        // ends where the image does.
        for (std::size_t at = 0; at < size; at += 1 + rng() % 9000) {
            const std::size_t end = std::min(size, at + rng() % 3000);
            for (std::size_t i = at; i < end; ++i) {
                image[i] = static_cast<char>(rng());
            }
        }
        image.front() = image.back() = '\x00';
        SCOPED_TRACE("size " + std::to_string(size));
        TempDir dir;
        dir.write("in.bin", image);
        const ProcessResult r =
            run(dir, {HEXCONV_BINARY, "in.bin", "-x", "-s", "-w=" + std::to_string(8 + rng() % 248)});
        ASSERT_EQ(r.exit_status, 0) << r.out;
        EXPECT_TRUE(objcopyBinary(dir, "in.hex", fill) == image) << "objcopy";
        if (!srec_cat.empty()) {
            EXPECT_TRUE(srecCatBinary(dir, "in.hex", fill, image.size()) == image) << "srec_cat";
        }
    }
    if (srec_cat.empty()) {
        GTEST_SKIP() << "srec_cat is not installed; read back with objcopy only";
    }
}

// What srec_cat reads of a HEX file between first and end, holes filled: the bytes that the
// file places there, whichever tool wrote it.
std::string srecCatPart(const TempDir& dir, const std::string& srec_cat, const std::string& hex,
                        std::size_t first, std::size_t end) {
    const ProcessResult r =
        run(dir, {srec_cat, hex, "-intel", "-crop", std::to_string(first), std::to_string(end), "-fill",
                  "0xFF", std::to_string(first), std::to_string(end), "-offset", "-" + std::to_string(first),
                  "-o", "part.bin", "-binary"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    return dir.read("part.bin");
}

std::string hexAddress(std::size_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%zX", value);
    return text;
}

// -a places a binary where srec_cat's -offset does, with the address records it needs.
TEST_F(HexconvPeers, PlacedBinaryAsSrecCatPlacesIt) {
    if (srec_cat.empty()) {
        GTEST_SKIP() << "srec_cat is not installed";
    }
    struct Placing {
        std::size_t size, address;
    };
    const Placing cases[] = {
        {100, 0x10}, {70000, 0xFFF3}, {3000, 0x123456}, {0x10000, 0x10000}, {5, 0xFFFFFB}};
    std::mt19937 rng(7);
    for (const Placing& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " at " + hexAddress(c.address));
        std::string image(c.size, '\xFF');
        for (std::size_t at = 0; at < c.size; at += 1 + rng() % 700) {
            for (std::size_t i = at; i < std::min(c.size, at + rng() % 300); ++i) {
                image[i] = static_cast<char>(rng());
            }
        }
        TempDir dir;
        dir.write("in.bin", image);
        const ProcessResult r =
            run(dir, {HEXCONV_BINARY, "in.bin", "-x", "-s", "-a=" + hexAddress(c.address)});
        ASSERT_EQ(r.exit_status, 0) << r.out;
        ASSERT_EQ(run(dir, {srec_cat, "in.bin", "-binary", "-offset", std::to_string(c.address), "-o",
                            "srec.hex", "-intel"})
                      .exit_status,
                  0);
        const std::size_t end = c.address + c.size;
        EXPECT_TRUE(srecCatPart(dir, srec_cat, "in.hex", c.address, end) ==
                    srecCatPart(dir, srec_cat, "srec.hex", c.address, end));
        // Nothing outside the placed image.
        EXPECT_TRUE(srecCatPart(dir, srec_cat, "in.hex", 0, c.address) == std::string(c.address, '\xFF'));
    }
}

// -r keeps the range as srec_cat's -crop and -offset cut it, holes and the part past the data
// filled.
TEST_F(HexconvPeers, RangeAsSrecCatCutsIt) {
    if (srec_cat.empty()) {
        GTEST_SKIP() << "srec_cat is not installed";
    }
    std::mt19937 rng(31337);
    for (const Addressing addressing : {Addressing::Plain, Addressing::Segment, Addressing::Linear}) {
        const Generated g = generate(rng, {addressing, 50000, true, true}, '\xFF');
        TempDir dir;
        dir.write("in.hex", g.text);
        const std::size_t last_data = g.image.size() - 1;
        // Inside the data, over its start, past its end, one byte.
        const std::pair<std::size_t, std::size_t> ranges[] = {
            {g.lowest + 100, g.lowest + 30000},
            {g.lowest > 0 ? g.lowest - 1 : 0, g.lowest + 10},
            {last_data - 5, last_data + 500},
            {g.lowest, g.lowest},
        };
        for (const auto& [first, last] : ranges) {
            SCOPED_TRACE("addressing " + std::to_string(static_cast<int>(addressing)) + ", range " +
                         hexAddress(first) + "-" + hexAddress(last));
            const ProcessResult r = run(dir, {HEXCONV_BINARY, "in.hex", "-x", "-s", "-o=cut.bin",
                                              "-r=" + hexAddress(first) + "-" + hexAddress(last)});
            ASSERT_EQ(r.exit_status, 0) << r.out;
            EXPECT_TRUE(dir.read("cut.bin") == srecCatPart(dir, srec_cat, "in.hex", first, last + 1));
        }
    }
}

// The lines of hexconv --info that a peer can check: the data ranges as srec_info lists them, and
// the CRC-32 of the image as srec_cat computes it.
TEST_F(HexconvPeers, InfoAsSrecInfoAndSrecCatSeeTheFile) {
    const std::string srec_info = findProgram("srec_info");
    if (srec_cat.empty() || srec_info.empty()) {
        GTEST_SKIP() << "srecord is not installed";
    }
    std::mt19937 rng(2718);
    const PeerCase cases[] = {{Addressing::Plain, 3000, true, true},
                              {Addressing::Segment, 20000, true, false},
                              {Addressing::Linear, 9000, true, false}};
    for (const PeerCase& c : cases) {
        const Generated g = generate(rng, c, '\xFF');
        SCOPED_TRACE("addressing " + std::to_string(static_cast<int>(c.addressing)));
        TempDir dir;
        dir.write("in.hex", g.text);
        const ProcessResult info = run(dir, {HEXCONV_BINARY, "--info", "in.hex"});
        ASSERT_EQ(info.exit_status, 0) << info.out;

        // srec_info: "Data:   000000 - 000001" and further ranges on lines of their own.
        const ProcessResult peer = run(dir, {srec_info, "in.hex", "-intel"});
        ASSERT_EQ(peer.exit_status, 0) << peer.err;
        using Range = std::pair<unsigned long, unsigned long>;
        std::vector<Range> peer_ranges;
        std::istringstream peer_lines(peer.out);
        for (std::string l; std::getline(peer_lines, l);) {
            const std::size_t dash = l.find(" - ");
            if (dash != std::string::npos) {
                peer_ranges.emplace_back(std::stoul(l.substr(l.find_last_of(' ', dash - 1) + 1), nullptr, 16),
                                         std::stoul(l.substr(dash + 3), nullptr, 16));
            }
        }
        std::vector<Range> ranges;
        std::istringstream lines(info.out);
        for (std::string l; std::getline(lines, l);) {
            if (l.starts_with("    0x")) {
                ranges.emplace_back(std::stoul(l.substr(4), nullptr, 16),
                                    std::stoul(l.substr(13), nullptr, 16));
            }
        }
        ASSERT_FALSE(peer_ranges.empty()) << peer.out;
        EXPECT_NE(info.out.find(" in " + std::to_string(peer_ranges.size()) +
                                (peer_ranges.size() == 1 ? " range\r\n" : " ranges\r\n")),
                  std::string::npos)
            << info.out << peer.out;
        peer_ranges.resize(std::min<std::size_t>(peer_ranges.size(), 16));
        EXPECT_EQ(ranges, peer_ranges) << info.out;

        const std::string size = std::to_string(g.image.size());
        ASSERT_EQ(run(dir, {srec_cat, "in.hex", "-intel", "-fill", "0xFF", "0", size, "-crc32-l-e", size,
                            "-crop", size, std::to_string(g.image.size() + 4), "-offset", "-" + size, "-o",
                            "crc.bin", "-binary"})
                      .exit_status,
                  0);
        const std::string crc = dir.read("crc.bin");
        ASSERT_EQ(crc.size(), 4u);
        char expected[64];
        std::snprintf(expected, sizeof expected, "  CRC-32 of the image: 0x%02X%02X%02X%02X\r\n",
                      static_cast<unsigned char>(crc[3]), static_cast<unsigned char>(crc[2]),
                      static_cast<unsigned char>(crc[1]), static_cast<unsigned char>(crc[0]));
        EXPECT_NE(info.out.find(expected), std::string::npos) << info.out;
        // The binary that -x makes of the file has the same figure.
        ASSERT_EQ(run(dir, {HEXCONV_BINARY, "in.hex", "-x", "-s"}).exit_status, 0);
        const ProcessResult binary_info = run(dir, {HEXCONV_BINARY, "--info", "in.bin"});
        EXPECT_NE(binary_info.out.find(expected), std::string::npos) << binary_info.out;
    }
}

// Without -b or -h, -x converts what peers and hexconv write to binary, whatever the file's name,
// and anything else to HEX; the output's extension follows.
TEST_F(HexconvPeers, ExtendedModeChoosesTheDirectionByContent) {
    TempDir dir;
    std::string image(5000, '\0');
    std::mt19937 rng(5);
    for (char& b : image) {
        b = static_cast<char>(rng());
    }
    dir.write("image.dat", image);
    ASSERT_EQ(run(dir, {objcopy, "-I", "binary", "-O", "ihex", "image.dat", "objcopy.a90"}).exit_status, 0);
    ASSERT_EQ(run(dir, {HEXCONV_BINARY, "image.dat", "-x", "-s", "-o=ours"}).exit_status, 0);
    std::vector<std::string> hex_files = {"objcopy.a90", "ours"};
    if (!srec_cat.empty()) {
        ASSERT_EQ(run(dir, {srec_cat, "image.dat", "-binary", "-o", "srec.HEX", "-intel"}).exit_status, 0);
        hex_files.push_back("srec.HEX");
        // The default mode refuses srec_cat's address record, and says which line holds it.
        const ProcessResult refused = run(dir, {HEXCONV_BINARY, "srec.HEX", "-h", "-s", "-o=default.bin"});
        EXPECT_EQ(refused.exit_status, 253);
        EXPECT_NE(refused.out.find("\r\nHint: line 1 \":020000040000FA\": a record of type 04, which only -x "
                                   "reads; -x reads this file\r\n"),
                  std::string::npos)
            << refused.out;
    }
    for (const std::string& name : hex_files) {
        const ProcessResult r = run(dir, {HEXCONV_BINARY, name, "-x"});
        ASSERT_EQ(r.exit_status, 0) << name << r.out;
        const std::string output = name.substr(0, name.find('.')) + ".bin";
        EXPECT_NE(r.out.find(name + " --> " + output + "\r\n"), std::string::npos) << r.out;
        EXPECT_TRUE(dir.read(output) == image) << name;
    }
    // sdcc's own output, LF line ends and records out of order, under its usual extension.
    dir.write("firmware.ihx", test_support::readFile(FIRMWARE_IHX));
    ASSERT_EQ(run(dir, {HEXCONV_BINARY, "firmware.ihx", "-x", "-s"}).exit_status, 0);
    EXPECT_TRUE(dir.read("firmware.bin") == objcopyBinary(dir, "firmware.ihx", '\xFF'));

    // Binary data under a HEX name becomes HEX.
    dir.write("dump.ihx", image);
    const ProcessResult r = run(dir, {HEXCONV_BINARY, "dump.ihx", "-x", "-s"});
    ASSERT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(dir.read("dump.hex"), dir.read("ours"));
}

}  // namespace
