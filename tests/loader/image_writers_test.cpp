#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "file_size_limit.h"
#include "image/hex_image.h"
#include "platform/paths/path_text.h"
#include "temp_dir.h"
#include "thrown_message.h"

namespace {

using Writer = void (HexImage::*)(const char*, const RunFolder&) const;

// An image whose bytes in use are 0x00, 0x01, ... up to `size`.
void fillCounting(HexImage& image, uint32_t size) {
    image.setSize(size);
    for (uint32_t i = 0; i < size; i++) {
        image[i] = static_cast<uint8_t>(i);
    }
}

struct TextCase {
    const char* name;
    Writer writer;
    uint32_t size;
    std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageWriterText : public testing::TestWithParam<TextCase> {};

TEST_P(ImageWriterText, WritesExactText) {
    const TextCase& c = GetParam();
    test_support::TempDir dir;
    // An older, longer file of the same name must be replaced, not overlaid; the name counts
    // from the run's folder.
    dir.write("out", std::string(4000, 'z'));
    HexImage image(0x4000, 0xFF);
    fillCounting(image, c.size);

    (image.*c.writer)("out", RunFolder(platform::textOf(dir.path())));
    EXPECT_EQ(dir.read("out"), c.text);
}

const std::string HEX_ROW_0 = ":10000000000102030405060708090A0B0C0D0E0F78\n";
const std::string HEX_END = ":00000001FF\n";
const std::string C_HEAD = "#include <stdint.h>\nuint8_t image[] = {\n";
const std::string C_ROW_0 =
    "   /* 0x0000 */ 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, "
    "0x0E, "
    "0x0F, \n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageWriterText,
    testing::Values(TextCase{"HexEmpty", &HexImage::saveHexFile, 0, HEX_END},
                    TextCase{"HexOneFullRecord", &HexImage::saveHexFile, 16, HEX_ROW_0 + HEX_END},
                    TextCase{"HexOneByteMore", &HexImage::saveHexFile, 17,
                             HEX_ROW_0 + ":0100100010DF\n" + HEX_END},
                    TextCase{"HexShortLastRecord", &HexImage::saveHexFile, 20,
                             HEX_ROW_0 + ":0400100010111213A6\n" + HEX_END},
                    TextCase{"CEmpty", &HexImage::saveAsCSourceFile, 0, C_HEAD + "};\n"},
                    TextCase{"COneFullRun", &HexImage::saveAsCSourceFile, 16, C_HEAD + C_ROW_0 + "};\n"},
                    TextCase{"COneByteMore", &HexImage::saveAsCSourceFile, 17,
                             C_HEAD + C_ROW_0 + "   /* 0x0010 */ 0x10, \n};\n"},
                    TextCase{"CShortLastRun", &HexImage::saveAsCSourceFile, 20,
                             C_HEAD + C_ROW_0 + "   /* 0x0010 */ 0x10, 0x11, 0x12, 0x13, \n};\n"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(HexWriter, SavedImageLoadsBackUnchanged) {
    test_support::TempDir dir;
    std::mt19937 random(1234);
    for (uint32_t size : {1u, 1000u, 0x4000u}) {
        HexImage saved(0x4000, 0xFF);
        saved.setSize(size);
        for (uint32_t i = 0; i < size; i++) {
            saved[i] = static_cast<uint8_t>(random());
        }
        const auto path = dir / ("image" + std::to_string(size) + ".hex");
        saved.saveHexFile(path.c_str(), RunFolder::workingDirectory());

        HexImage loaded(0x4000, 0x00);
        loaded.loadHexFile(path.c_str(), RunFolder::workingDirectory());
        ASSERT_EQ(loaded.getSize(), size);
        EXPECT_EQ(loaded.compare(saved), 0) << "size " << size;
    }
}

TEST(HexWriter, RefusesImageBeyond16BitAddresses) {
    test_support::TempDir dir;
    HexImage image(0x10001, 0xFF);
    image.setSize(0x10000);
    const std::string fits = (dir / "fits.hex").string();
    EXPECT_EQ(thrownMessage([&] { image.saveHexFile(fits.c_str(), RunFolder::workingDirectory()); }), "");

    image.setSize(0x10001);
    const std::string path = (dir / "big.hex").string();
    EXPECT_EQ(thrownMessage([&] { image.saveHexFile(path.c_str(), RunFolder::workingDirectory()); }),
              "Image too large for hex file '" + path + "'");
    EXPECT_FALSE(dir.exists("big.hex"));
}

struct WriterKind {
    const char* name;
    Writer writer;
    std::string kind;  // the file's form as messages name it
};

void PrintTo(const WriterKind& c, std::ostream* os) {
    *os << c.name;
}

class ImageWriterFailure : public testing::TestWithParam<WriterKind> {
protected:
    std::string save(const HexImage& image, const std::string& path) {
        return thrownMessage(
            [&] { (image.*GetParam().writer)(path.c_str(), RunFolder::workingDirectory()); });
    }
};

TEST_P(ImageWriterFailure, UncreatableFileIsReported) {
    test_support::TempDir dir;
    HexImage image(16, 0);
    const std::string path = (dir / "no_such_dir" / "out").string();
    EXPECT_EQ(save(image, path), "Unable to open " + GetParam().kind + " file for saving '" + path + "'");
}

TEST_P(ImageWriterFailure, FullDeviceIsReported) {
    HexImage image(16, 0);
    fillCounting(image, 16);
    EXPECT_EQ(save(image, "/dev/full"),
              "Failed to write " + GetParam().kind + " file '/dev/full' (No space left on device)");
    struct stat status;
    ASSERT_EQ(stat("/dev/full", &status), 0) << "a device must never be removed";
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// A write that fails part-way leaves the file of that name as it was, or none, and nothing else.
TEST_P(ImageWriterFailure, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    for (const bool old_file : {true, false}) {
        SCOPED_TRACE(old_file ? "over an old file" : "new file");
        test_support::TempDir dir;
        if (old_file) {
            dir.write("out", "old contents");
        }
        HexImage image(0x4000, 0x5A);
        image.setSize(0x4000);
        const std::string path = (dir / "out").string();
        std::string message;
        {
            const FileSizeLimit limit(1000);
            message = save(image, path);
        }
        EXPECT_EQ(message, "Failed to write " + GetParam().kind + " file '" + path + "' (File too large)");
        EXPECT_EQ(dir.names(), old_file ? std::vector<std::string>{"out"} : std::vector<std::string>{});
        if (old_file) {
            EXPECT_EQ(dir.read("out"), "old contents");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, ImageWriterFailure,
                         testing::Values(WriterKind{"Hex", &HexImage::saveHexFile, "hex"},
                                         WriterKind{"CSource", &HexImage::saveAsCSourceFile, "C"}),
                         [](const testing::TestParamInfo<WriterKind>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

const std::string SIXTEEN_BYTES_HEX = HEX_ROW_0 + HEX_END;

void saveSixteenBytes(const std::string& path) {
    HexImage image(16, 0);
    fillCounting(image, 16);
    image.saveHexFile(path.c_str(), RunFolder::workingDirectory());
}

// Links stay links: the file at the end of the chain is replaced, and a dangling link gets
// the file it names.
TEST(OutputReplacement, LinksStayAndTheFileTheyLeadToIsReplaced) {
    test_support::TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    dir.write("sub/real.hex", "old contents");
    std::filesystem::create_symlink("sub/real.hex", dir / "link");
    std::filesystem::create_symlink(dir / "link", dir / "link_to_link");
    std::filesystem::create_symlink("sub/new.hex", dir / "dangling");

    saveSixteenBytes((dir / "link_to_link").string());
    saveSixteenBytes((dir / "dangling").string());

    for (const char* link : {"link", "link_to_link", "dangling"}) {
        EXPECT_TRUE(std::filesystem::is_symlink(dir / link)) << link;
    }
    EXPECT_EQ(dir.read("sub/real.hex"), SIXTEEN_BYTES_HEX);
    EXPECT_EQ(dir.read("sub/new.hex"), SIXTEEN_BYTES_HEX);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"dangling", "link", "link_to_link", "sub"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "sub"), {}), 2);
}

// What has no folder entry to replace is written through: a device, and a deleted file that
// only /proc still reaches.
TEST(OutputReplacement, DevicesAndUnnamedFilesAreWrittenThrough) {
    saveSixteenBytes("/dev/null");
    struct stat status;
    ASSERT_EQ(stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << "/dev/null must stay a device";

    test_support::TempDir dir;
    dir.write("gone", "");
    const int fd = open((dir / "gone").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::filesystem::remove(dir / "gone");
    saveSixteenBytes("/proc/self/fd/" + std::to_string(fd));
    std::string contents(100, '\0');
    contents.resize(static_cast<size_t>(pread(fd, contents.data(), contents.size(), 0)));
    close(fd);
    EXPECT_EQ(contents, SIXTEEN_BYTES_HEX);
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

TEST(OutputReplacement, PermissionsCarryOverAndANewFileFollowsTheUmask) {
    test_support::TempDir dir;
    dir.write("old.hex", "old contents");
    ASSERT_EQ(chmod((dir / "old.hex").c_str(), 0604), 0);
    const mode_t mask = umask(027);

    saveSixteenBytes((dir / "old.hex").string());
    saveSixteenBytes((dir / "new.hex").string());
    umask(mask);

    struct stat status;
    ASSERT_EQ(stat((dir / "old.hex").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    ASSERT_EQ(stat((dir / "new.hex").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.read("old.hex"), SIXTEEN_BYTES_HEX);
}

}  // namespace
