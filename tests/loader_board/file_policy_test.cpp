// The one file policy, held against both programs that write through it: vantrel saving a -r
// output and hexconv converting a file. Each replaces or creates one output file in a folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>

#include "board_run.h"
#include "process.h"

namespace board_test {
namespace {

// Holds two programs to the same rules for replacing or creating an output file, as one
// value-parameterized suite. Each Writer pairs a label with a function that runs its program on a
// given folder and returns the exit status. The tests call it through GetParam().write and then
// judge the folder itself by mode, owner, contents and names, or by a trace of system calls. The
// writers check the exit status with EXPECT, which does not stop the test, so the checks after a
// failed run still take place.
struct Writer {
    const char* name;
    // Makes the program write `output` in the folder `dir`; `wrapper` goes before the program.
    std::function<int(const std::filesystem::path& dir, const std::string& output,
                      const std::vector<std::string>& wrapper)>
        write;
    // GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
    // failure would show the struct's raw bytes.
    friend void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }
};

int vantrelWrites(const std::filesystem::path& dir, const std::string& output,
                  const std::vector<std::string>& wrapper) {
    BoardRun run;
    run.setEeprom(pattern(256, 1));
    std::vector<std::string> args = wrapper;
    // BoardRun takes the program apart from its arguments, so the wrapper is split: its first word
    // becomes the program, and the real vantrel path follows the wrapper's own options, ahead of
    // vantrel's arguments.
    if (!wrapper.empty()) {
        run.vantrel = wrapper.front();
        args.erase(args.begin());
        args.push_back(VANTREL_PATH);
    }
    args.insert(args.end(), {"-t", "24LC02", "-r", (dir / output).string()});
    // LeakSanitizer cannot work under a tracer.
    const auto result =
        run.run(run.boardOptions("24LC02"), args, "export ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"");
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    return result.exit_status;
}

int hexconvWrites(const std::filesystem::path& dir, const std::string& output,
                  const std::vector<std::string>& wrapper) {
    // The input gets a folder of its own, because the tests compare the full list of names in
    // `dir`.
    test_support::TempDir input;
    input.write("in.hex", toIntelHex(pattern(256, 1)));
    std::vector<std::string> argv = wrapper;
    argv.insert(argv.end(), {HEXCONV_PATH, (input / "in.hex").string(), "-s", "-o=" + output});
    // Option values are taken in lower case: the output is named from its folder.
    test_support::ProcessOptions options;
    options.cwd = dir;
    options.env = {"ASAN_OPTIONS=detect_leaks=0"};
    const test_support::ProcessResult result = test_support::runProcess(argv, options);
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    return result.exit_status;
}

class FilePolicy : public testing::TestWithParam<Writer> {};

// The mask drops the file type, so a regular file with mode 0100600 compares as 0600. If stat
// fails, the zeroed struct makes the result 0.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST_P(FilePolicy, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
    test_support::TempDir dir;
    dir.write("private", "old contents");
    ASSERT_EQ(chmod((dir / "private").c_str(), 0600), 0);
    // The child process inherits the umask. A file created with 0666 becomes 0640 under 027, so
    // the two expected modes differ: 0600 can only be kept from the old file. The mask belongs to
    // the whole test process and is put back before the checks.
    const mode_t mask = umask(027);
    GetParam().write(dir.path(), "private", {});
    GetParam().write(dir.path(), "new", {});
    umask(mask);

    EXPECT_EQ(modeOf(dir / "private"), 0600u);
    EXPECT_EQ(modeOf(dir / "new"), 0640u);
    EXPECT_NE(dir.read("private"), "old contents");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"new", "private"}));
}

TEST_P(FilePolicy, AReplacedFileKeepsItsOwner) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file away";
    }
    test_support::TempDir dir;
    dir.write("theirs", "old contents");
    // User and group differ, so that swapping them would show.
    ASSERT_EQ(chown((dir / "theirs").c_str(), 4321, 4322), 0);
    GetParam().write(dir.path(), "theirs", {});

    struct stat status {};
    ASSERT_EQ(stat((dir / "theirs").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
    EXPECT_NE(dir.read("theirs"), "old contents");
}

// What strace shows: the output was synced under its temporary name before the rename, and its
// folder after it.
TEST_P(FilePolicy, TheOutputIsSyncedBeforeItsRenameAndItsFolderAfter) {
    test_support::TempDir dir;
    dir.write("out", "old contents");
    // The trace lies beside the folder, out of the program's way, and so has to be removed by
    // hand.
    const auto trace = dir.path().parent_path() / (dir.path().filename().string() + ".trace");
    GetParam().write(dir.path(), "out",
                     {"/usr/bin/strace", "-f", "-y", "-qq", "-e",
                      "trace=fsync,fdatasync,rename,renameat,renameat2", "-o", trace.string()});
    std::vector<std::string> calls;
    std::istringstream lines(test_support::readFile(trace));
    std::filesystem::remove(trace);
    for (std::string line; std::getline(lines, line);) {
        calls.push_back(line);
    }
    // With -y strace prints resolved descriptor paths, so a link in the temporary path must be
    // resolved before comparing.
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    // Matches a successful call such as rename("/tmp/d/.out.a1B2c3", "/tmp/d/out") = 0, where
    // group 3 is .out.a1B2c3.
    const std::regex renamed("rename(at2?)?\\(.*\"(.*/)?(\\.out\\.[A-Za-z0-9]{6})\", .*out\".*= 0$");
    const auto rename_at = std::find_if(calls.begin(), calls.end(), [&](const std::string& call) {
        return std::regex_search(call, renamed);
    });
    ASSERT_NE(rename_at, calls.end()) << testing::PrintToString(calls);
    std::smatch match;
    std::regex_search(*rename_at, match, renamed);
    const std::string temporary = folder + "/" + match[3].str();
    // "sync(" fits both fsync and fdatasync.
    EXPECT_TRUE(std::any_of(calls.begin(), rename_at, [&](const std::string& call) {
        return call.find("sync(") != std::string::npos &&
               call.find("<" + temporary + ">") != std::string::npos && call.ends_with("= 0");
    })) << "synced before the rename";
    // The closing bracket matters: <folder/.out.a1B2c3> does not contain <folder>, so syncing the
    // file cannot pass for syncing its folder.
    EXPECT_TRUE(std::any_of(rename_at, calls.end(), [&](const std::string& call) {
        return call.find("sync(") != std::string::npos &&
               call.find("<" + folder + ">") != std::string::npos && call.ends_with("= 0");
    })) << "folder synced after the rename";
}

// The temporary name holds the output's name, cut where it would pass the system's limit.
TEST_P(FilePolicy, AnOutputWithTheLongestNameIsReplacedToo) {
    test_support::TempDir dir;
    // Two dots and six random characters around a name already at the limit would make the
    // temporary name eight characters too long.
    const std::string name(NAME_MAX, 'l');
    dir.write(name, "old contents");
    GetParam().write(dir.path(), name, {});
    EXPECT_NE(dir.read(name), "old contents");
    EXPECT_EQ(dir.names(), std::vector<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, FilePolicy,
                         testing::Values(Writer{"vantrel", vantrelWrites}, Writer{"hexconv", hexconvWrites}),
                         [](const testing::TestParamInfo<Writer>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace board_test
