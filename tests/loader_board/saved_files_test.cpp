// Saving vantrel's files: a file that cannot be opened is reported with the system's reason, and
// every file that is renamed into place is on the disk, contents and name, before the run goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "board_run.h"
#include "process.h"

namespace board_test {
namespace {

TEST(SavedFiles, AFileThatCannotBeOpenedIsReportedWithTheReason) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* folder;  // made in the place of the file
        std::string error;
    } cases[] = {
        {"folder missing",
         {"-t", "24LC02", "-r", "no_such_dir/out.hex"},
         nullptr,
         "Error: Unable to open hex file for saving 'no_such_dir/out.hex'\nReason: No such file or "
         "directory.\n"},
        {"a file as folder",
         {"-t", "24LC02", "-r", "new.hex/out.hex"},
         nullptr,
         "Error: Unable to open hex file for saving 'new.hex/out.hex'\nReason: Not a directory.\n"},
        {"backup",
         {"-t", "24LC02", "-p", "new.hex"},
         "saved_eeprom_image.hex",
         "Error: Unable to open hex file for saving 'saved_eeprom_image.hex'\nReason: Is a directory.\n"},
        {"C source",
         {"-t", "24LC02", "-r", "out.hex"},
         "Vend_Ax.cpp",
         "Error: Unable to open C file for saving 'Vend_Ax.cpp'\nReason: Is a directory.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRun run;
        const Bytes contents = pattern(256, 1);
        run.setEeprom(contents);
        run.work.write("new.hex", toIntelHex(pattern(256, 2)));
        if (c.folder != nullptr) {
            std::filesystem::create_directory(run.work / c.folder);
        }

        const auto result = run.run(run.boardOptions("24LC02"), c.args);

        EXPECT_EQ(result.exit_status, 3);
        EXPECT_TRUE(result.out.ends_with(c.error)) << result.out;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(run.eeprom(), contents);
    }
}

// What strace shows of a run: each file that takes its name by a rename was synced under its
// temporary name first, and its folder is synced after the rename.
TEST(SavedFiles, EachFileRenamedIntoPlaceIsSyncedAndSoIsItsFolder) {
    BoardRun run;
    run.setEeprom(pattern(256, 1));
    run.work.write("new.hex", toIntelHex(pattern(256, 2)));
    const auto trace = run.board / "trace";
    run.vantrel = "/usr/bin/strace";
    // LeakSanitizer cannot work under a tracer.
    const std::string prelude = "export ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"";

    const auto result = run.run(run.boardOptions("24LC02"),
                                {"-f", "-y", "-qq", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2",
                                 "-o", trace.string(), VANTREL_PATH, "-t", "24LC02", "-p", "new.hex"},
                                prelude);

    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    std::vector<std::string> calls;
    std::istringstream lines(test_support::readFile(trace));
    for (std::string line; std::getline(lines, line);) {
        calls.push_back(line);
    }
    const std::string folder = std::filesystem::canonical(run.work.path()).string();
    for (const std::string name : {"Vend_Ax.cpp", "saved_eeprom_image.hex"}) {
        SCOPED_TRACE(name);
        const std::regex renamed(
            "rename(at2?)?\\(.*\"(\\./)?(\\." + std::regex_replace(name, std::regex("\\."), "\\.") +
            "\\.[A-Za-z0-9]{6})\", .*\"" + std::regex_replace(name, std::regex("\\."), "\\.") + "\".*= 0$");
        const auto rename_at = std::find_if(calls.begin(), calls.end(), [&](const std::string& call) {
            return std::regex_search(call, renamed);
        });
        ASSERT_NE(rename_at, calls.end()) << test_support::readFile(trace);
        std::smatch match;
        std::regex_search(*rename_at, match, renamed);
        const std::string temporary = folder + "/" + match[3].str();
        EXPECT_TRUE(std::any_of(calls.begin(), rename_at, [&](const std::string& call) {
            return call.find("sync(") != std::string::npos &&
                   call.find("<" + temporary + ">") != std::string::npos && call.ends_with("= 0");
        })) << "synced before the rename";
        const auto next_rename = std::find_if(rename_at + 1, calls.end(), [](const std::string& call) {
            return call.find("rename") != std::string::npos;
        });
        EXPECT_TRUE(std::any_of(rename_at, next_rename, [&](const std::string& call) {
            return call.find("sync(") != std::string::npos &&
                   call.find("<" + folder + ">") != std::string::npos && call.ends_with("= 0");
        })) << "its folder synced after the rename, before the next one";
    }
}

}  // namespace
}  // namespace board_test
