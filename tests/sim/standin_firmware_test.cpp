// The stand-in firmware image is a test fixture for the loader; these are the properties the
// loader's tests rely on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

struct Record {
    unsigned length;
    unsigned address;
    unsigned type;
};

TEST(StandinFirmwareImage, DataRecordsBelow16kWithAGapOutOfOrderAndAnEndRecord) {
    std::ifstream file(STANDIN_FIRMWARE_PATH);
    ASSERT_TRUE(file) << STANDIN_FIRMWARE_PATH;
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), ":00000001FF");

    std::vector<Record> records;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        ASSERT_TRUE(line.size() >= 11 && line[0] == ':' && line.size() % 2 == 1) << line;
        unsigned sum = 0;
        std::vector<unsigned> bytes;
        for (std::size_t at = 1; at < line.size(); at += 2) {
            bytes.push_back(static_cast<unsigned>(std::stoul(line.substr(at, 2), nullptr, 16)));
            sum += bytes.back();
        }
        EXPECT_EQ(sum % 256, 0u) << "checksum of " << line;
        ASSERT_EQ(bytes.size(), bytes[0] + 5u) << line;
        records.push_back({bytes[0], bytes[1] * 256 + bytes[2], bytes[3]});
    }

    unsigned highest = 0;
    bool out_of_order = false;
    bool gap = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        EXPECT_EQ(r.type, 0u);
        EXPECT_LE(r.length, 16u);
        highest = std::max(highest, r.address + r.length - 1);
        if (i > 0 && r.address < records[i - 1].address) out_of_order = true;
        bool followed = r.address + r.length >= 0x4000;
        for (const Record& other : records) followed = followed || other.address == r.address + r.length;
        gap = gap || (!followed && r.address + r.length <= highest);
    }
    EXPECT_EQ(highest, 0x12Cu);
    EXPECT_TRUE(out_of_order);
    EXPECT_TRUE(gap);
}

}  // namespace
