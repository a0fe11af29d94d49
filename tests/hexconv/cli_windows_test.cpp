// hexconv's command line on what Windows has and POSIX systems lack: the NUL device, names
// without regard to case, hidden files in masks, read-only files, files that another program
// holds open without sharing them, and a second name of a file found by its identity.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "cli_text.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessResult;

using namespace hexconv_test;

TEST_F(HexconvCli, TheNulDeviceIsWrittenThrough) {
    dir.write("a.hex", kHex);
    const ProcessResult r = run({"a.hex", "-o=NUL"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, kBanner + line("a.hex --> nul") + converted(1));
    EXPECT_EQ(entries(), std::vector<std::string>{"a.hex"});
}

// The file system finds a name in any case: a mask matches so, and an output that differs from
// its input only in case is the input.
TEST_F(HexconvCli, NamesAreFoundInAnyCase) {
    dir.write("a.hex", kHex);
    ProcessResult r = run({"*.HEx", "-h"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, kBanner + line("a.hex --> a.bin") + converted(1));
    EXPECT_EQ(dir.read("a.bin"), kBin);

    r = run({"A.BIN", "-b", "-o=a.Bin"});
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.out, kBanner + error("output file must not equal to input file"));
    EXPECT_EQ(dir.read("a.bin"), kBin);
}

TEST_F(HexconvCli, HiddenAndSystemFilesAreInAMask) {
    dir.write("a.hex", kHex);
    dir.write("b.hex", kHex);
    ASSERT_TRUE(SetFileAttributesW((dir / "b.hex").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    const ProcessResult r = run({"*.hex"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, kBanner + line("a.hex --> a.bin") + line("b.hex --> b.bin") + converted(2));
    EXPECT_EQ(dir.read("b.bin"), kBin);
}

// A second name of the input, found by the volume's serial number and the file's index.
TEST_F(HexconvCli, AnotherNameOfTheInputIsTheInput) {
    dir.write("a.bin", kBin);
    ASSERT_TRUE(CreateHardLinkW((dir / "other.hex").c_str(), (dir / "a.bin").c_str(), nullptr));
    const ProcessResult r = run({"a.bin", "-o=other.hex"});
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.out, kBanner + error("output file must not equal to input file"));
    EXPECT_EQ(dir.read("a.bin"), kBin);
}

TEST_F(HexconvCli, AReadOnlyOutputStays) {
    dir.write("a.hex", kHex);
    dir.write("a.bin", "older output");
    ASSERT_TRUE(SetFileAttributesW((dir / "a.bin").c_str(), FILE_ATTRIBUTE_READONLY));
    const ProcessResult r = run({"a.hex"});
    SetFileAttributesW((dir / "a.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(r.exit_status, 254);
    EXPECT_EQ(r.out, kBanner + error("Unable to create file \"a.bin\": Permission denied"));
    EXPECT_EQ(dir.read("a.bin"), "older output");
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.bin", "a.hex"}));
}

// Another program holds the older output open and shares it with nobody: it cannot be replaced,
// and the run says so in the system's words.
TEST_F(HexconvCli, AnOutputHeldOpenByAnotherProgramStays) {
    dir.write("a.hex", kHex);
    dir.write("a.bin", "older output");
    const HANDLE held = CreateFileW((dir / "a.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ProcessResult r = run({"a.hex", "-s"});
    CloseHandle(held);
    EXPECT_EQ(r.exit_status, 254);
    EXPECT_TRUE(r.out.starts_with("Error: Unable to create file \"a.bin\": ")) << r.out;
    EXPECT_EQ(r.out.find("Permission denied"), std::string::npos) << "the system's own reason: " << r.out;
    EXPECT_EQ(dir.read("a.bin"), "older output");
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.bin", "a.hex"}));
}

// Names outside the ANSI code page: the program takes its words and gives the system its paths
// in full Unicode, and writes the names to the console as UTF-8.
TEST_F(HexconvCli, NamesBeyondTheAnsiCodePage) {
    const fs::path input = dir.path() / fs::path(u8"Ωμέγα.hex");
    test_support::writeFile(input, kHex);
    const ProcessResult r = run({"\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1.hex"});
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(r.out, kBanner +
                         line("\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1.hex --> "
                              "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1.bin") +
                         converted(1));
    EXPECT_EQ(test_support::readFile(dir.path() / fs::path(u8"Ωμέγα.bin")), kBin);
}

}  // namespace
