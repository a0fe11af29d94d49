// An installation made by cmake --install into a fresh prefix, used as a user would: the files
// it holds, and the installed vantrel, run under the installed fx2sim from a folder without
// Vend_Ax.hex, reading, programming and verifying a simulated 24LC128 with the installed firmware
// on the emulated 8051.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"
#include "test_bytes.h"

namespace {

namespace fs = std::filesystem;
using test_support::patternText;
using test_support::ProcessResult;
using test_support::TempDir;

ProcessResult run(const fs::path& cwd, const std::vector<std::string>& argv) {
    return test_support::runProcess(argv, {.cwd = cwd, .env = {}, .stdin_data = {}});
}

class InstalledTools : public testing::Test {
protected:
    // One installation serves every test of the suite.
    static void SetUpTestSuite() {
        prefix_ = std::make_unique<TempDir>();
        install_ = std::make_unique<ProcessResult>(run(
            prefix_->path(), {CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix_->path().string()}));
    }
    static void TearDownTestSuite() { prefix_.reset(); }

    void SetUp() override { ASSERT_EQ(install_->exit_status, 0) << install_->out << install_->err; }

    static fs::path installed(const std::string& relative) { return prefix_->path() / relative; }

    static std::unique_ptr<TempDir> prefix_;
    static std::unique_ptr<ProcessResult> install_;
};

std::unique_ptr<TempDir> InstalledTools::prefix_;
std::unique_ptr<ProcessResult> InstalledTools::install_;

TEST_F(InstalledTools, HoldTheProgramsFirmwareUdevRuleManualPagesAndLicence) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(prefix_->path())) {
        if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), prefix_->path()).string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{
                         "bin/fx2sim",
                         "bin/hexconv",
                         "bin/vantrel",
                         "lib/udev/rules.d/70-fx2-eeprom-tools.rules",
                         "share/doc/fx2-eeprom-tools/changelog.gz",
                         "share/doc/fx2-eeprom-tools/copyright",
                         "share/fx2-eeprom-tools/eeprom_access_firmware.hex",
                         "share/man/man1/fx2sim.1.gz",
                         "share/man/man1/hexconv.1.gz",
                         "share/man/man1/vantrel.1.gz",
                     }));

    for (const std::string program : {"vantrel", "hexconv", "fx2sim"}) {
        const ProcessResult version =
            run(prefix_->path(), {installed("bin/" + program).string(), "--version"});
        EXPECT_EQ(version.exit_status, 0);
        EXPECT_EQ(version.out.substr(0, version.out.find_first_of("\r\n")), program + " " + EXPECTED_VERSION);

        // man reads the gzipped page as installed.
        const ProcessResult page =
            run(prefix_->path(),
                {"/usr/bin/man", "-l", installed("share/man/man1/" + program + ".1.gz").string()});
        EXPECT_EQ(page.exit_status, 0) << page.err;
        EXPECT_NE(page.out.find("NAME"), std::string::npos) << page.out;
    }
}

TEST_F(InstalledTools, VantrelServesASimulatedBoardWithTheInstalledFirmware) {
    TempDir work;
    work.write("board.bin", patternText(16384, 3));
    const auto onBoard = [&](const std::vector<std::string>& vantrel_args) {
        std::vector<std::string> argv{installed("bin/fx2sim").string(),
                                      "--cpu=8051",
                                      "--eeprom-type",
                                      "24LC128",
                                      "--eeprom",
                                      (work / "board.bin").string(),
                                      "--",
                                      installed("bin/vantrel").string()};
        argv.insert(argv.end(), vantrel_args.begin(), vantrel_args.end());
        return run(work.path(), argv);
    };
    const std::string hexconv = installed("bin/hexconv").string();

    const ProcessResult read = onBoard({"-t", "24LC128", "-r", "read.hex"});
    ASSERT_EQ(read.exit_status, 0) << read.out << read.err;
    EXPECT_NE(read.out.find("EEPROM access firmware loaded from '" +
                            installed("share/fx2-eeprom-tools/eeprom_access_firmware.hex").string() + "'\n"),
              std::string::npos)
        << read.out;
    ASSERT_EQ(run(work.path(), {hexconv, "read.hex", "-o=read.bin", "-s"}).exit_status, 0);
    EXPECT_EQ(work.read("read.bin"), patternText(16384, 3));

    work.write("new.bin", patternText(16384, 9));
    ASSERT_EQ(run(work.path(), {hexconv, "new.bin", "-o=new.hex", "-s"}).exit_status, 0);
    const ProcessResult program = onBoard({"-t", "24LC128", "-p", "new.hex"});
    ASSERT_EQ(program.exit_status, 0) << program.out << program.err;
    EXPECT_TRUE(program.out.ends_with("Completed Programming\n")) << program.out;
    EXPECT_EQ(work.read("board.bin"), patternText(16384, 9));

    const ProcessResult verify = onBoard({"-t", "24LC128", "-v", "new.hex"});
    EXPECT_EQ(verify.exit_status, 0) << verify.out << verify.err;
    EXPECT_TRUE(verify.out.ends_with("Current EEPROM contents same as new image - verified OK\n"))
        << verify.out;

    EXPECT_FALSE(work.exists("Vend_Ax.hex"));
    EXPECT_TRUE(work.exists("Vend_Ax.cpp"));
}

}  // namespace
