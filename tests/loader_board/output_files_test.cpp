// The files that vantrel writes, the backup and the -r output: an earlier file of that name
// survives a write that fails, and links and devices are treated as what they are.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "board_run.h"

namespace board_test {
namespace {

// SIGXFSZ ignored, so that a write past the limit fails as on a full disk; 16 blocks of 512
// bytes leave room for the fixture firmware's Vend_Ax.cpp but not for the HEX text of a 24LC128.
const char* const FULL_DISK = "trap '' XFSZ\nulimit -f 16";

TEST(OutputFiles, AWriteThatFailsKeepsTheEarlierFileAndLeavesNothingElse) {
    const Bytes contents = pattern(16384, 1);
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* output;
        std::vector<std::string> files_after;
    } cases[] = {
        {"backup",
         {"-t", "24LC128", "-p", "new.hex"},
         "saved_eeprom_image.hex",
         {"Vend_Ax.cpp", "Vend_Ax.hex", "new.hex", "saved_eeprom_image.hex"}},
        {"read", {"-t", "24LC128", "-r", "out.hex"}, "out.hex", {"Vend_Ax.cpp", "Vend_Ax.hex", "out.hex"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRun run(Firmware::LoaderFixture);
        run.setEeprom(contents);
        run.work.write(c.output, "the earlier file\n");
        if (c.args[2] == "-p") {
            run.work.write("new.hex", toIntelHex(pattern(16384, 2)));
        }

        const auto result = run.run(run.boardOptions("24LC128"), c.args, FULL_DISK);

        EXPECT_EQ(result.exit_status, 3);
        EXPECT_TRUE(result.out.ends_with("Firmware download OK\nError: Failed to write hex file '" +
                                         std::string(c.output) + "' (File too large)\n"))
            << result.out;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(run.work.read(c.output), "the earlier file\n");
        EXPECT_EQ(run.work.names(), c.files_after);
        EXPECT_FALSE(logHas(result.log, "1 40 A9"));
        EXPECT_EQ(run.eeprom(), contents);
    }
}

TEST(OutputFiles, ALinkStaysAndTheFileItLeadsToIsReplaced) {
    BoardRun run;
    const Bytes contents = pattern(256, 3);
    run.setEeprom(contents);
    std::filesystem::create_directory(run.work / "kept");
    run.work.write("kept/image.hex", "the earlier file\n");
    std::filesystem::create_symlink("kept/image.hex", run.work / "out.hex");

    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-r", "out.hex"});

    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_TRUE(std::filesystem::is_symlink(run.work / "out.hex"));
    EXPECT_EQ(run.work.read("kept/image.hex"), toIntelHex(contents));
    EXPECT_EQ(run.work.names(), (std::vector<std::string>{"Vend_Ax.cpp", "Vend_Ax.hex", "kept", "out.hex"}));
}

TEST(OutputFiles, ADeviceIsWrittenThrough) {
    BoardRun run;
    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-r", "/dev/null"});

    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_NE(result.out.find("(saved to /dev/null)"), std::string::npos);
    struct stat status;
    ASSERT_EQ(stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << "/dev/null must stay a device";
}

}  // namespace
}  // namespace board_test
