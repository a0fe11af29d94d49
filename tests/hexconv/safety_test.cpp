// Whole-program tests of what hexconv must never lose, whatever sits at its input or output and
// whatever happens to the process: odd files (FIFOs, devices, links, /proc), a full disk, too
// little memory, signals in the middle of a conversion. Each checks that the older output is
// intact or the new one whole, and that no temporary file stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.h"
#include "cli_text.h"
#include "hex_record.h"
#include "process.h"
#include "temp_dir.h"
#include "test_bytes.h"

namespace {

namespace fs = std::filesystem;
using test_support::ChildOptions;
using test_support::ChildProcess;
using test_support::patternText;
using test_support::ProcessResult;
using test_support::TempDir;
using namespace hexconv_test;

const std::string kOlder = "older output";
const auto kPatience = std::chrono::seconds(20);

// The image as 16-byte data records from address 0 and the end record.
std::string asHex(const std::string& bytes) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const std::string chunk = bytes.substr(at, 16);
        text += test_support::hexRecord(0, static_cast<uint16_t>(at), {chunk.begin(), chunk.end()}) + "\r\n";
    }
    return text + ":00000001FF";
}

void makeFifo(const fs::path& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

bool isFifo(const fs::path& path) {
    return fs::is_fifo(fs::symlink_status(path));
}

// Names of temporary outputs anywhere under the folder.
std::vector<std::string> tempFiles(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.path().filename().string().starts_with(".hexconv-")) {
            found.push_back(e.path().string());
        }
    }
    return found;
}

// Opens the FIFO for writing once its reader is there; -1 when none comes in time.
int openFifoWriter(const fs::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, 0);
            return fd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

// Reads from a FIFO reader until its writer has come and gone, or until time runs out.
std::string readUntilWriterCloses(int fd) {
    std::string data;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            continue;
        }
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            data.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 && (p.revents & POLLHUP) != 0) {
            break;
        }
    }
    return data;
}

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

class HexconvSafety : public ::testing::Test {
protected:
    // A FIFO whose reader has left must fail the test's write, not kill the test.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    std::vector<std::string> argv(std::vector<std::string> args) const {
        args.insert(args.begin(), HEXCONV_BINARY);
        return args;
    }
    ChildOptions inDir(std::vector<std::pair<int, rlim_t>> limits = {}) const {
        return {.cwd = dir.path(), .limits = std::move(limits), .traced = false};
    }
    ProcessResult run(const std::vector<std::string>& args, const ChildOptions& options) const {
        return ChildProcess(argv(args), options).wait(kPatience);
    }
    ProcessResult run(const std::vector<std::string>& args) const { return run(args, inDir()); }

    // The output name of the memory character device /dev/<name> (minor number minor). As root
    // the test makes its own node of it in its folder, so that a faulty run can only ever replace
    // that one; without root the system's node is safe from replacement. Empty when root cannot
    // make a usable node here (a folder on a nodev mount, for instance).
    std::string testDevice(const std::string& name, unsigned minor) const {
        if (::geteuid() != 0) {
            return "/dev/" + name;
        }
        const fs::path node = dir / name;
        if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) {
            return {};
        }
        const int fd = ::open(node.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            return {};
        }
        ::close(fd);
        return name;
    }

    TempDir dir;
};

TEST_F(HexconvSafety, DevicesAtTheOutputAreWrittenThrough) {
    const std::string null_device = testDevice("null", 3);
    const std::string full_device = testDevice("full", 7);
    if (null_device.empty() || full_device.empty()) {
        GTEST_SKIP() << "no device nodes of the test's own";
    }
    dir.write("a.bin", kBin);
    struct Case {
        std::string device;
        int exit_status;
        std::string out;
    };
    const Case cases[] = {
        {null_device, 0, kBanner + line("a.bin --> " + null_device) + converted(1)},
        {full_device, 254, kBanner + error("Stream write error") + reason("No space left on device")},
    };
    for (const auto& c : cases) {
        const ProcessResult r = run({"a.bin", "-o=" + c.device});
        EXPECT_EQ(r.exit_status, c.exit_status) << c.device;
        EXPECT_EQ(r.out, c.out) << c.device;
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status(dir / c.device))) << c.device << " was replaced";
    }
    EXPECT_EQ(tempFiles(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(dir.read("a.bin"), kBin);
}

TEST_F(HexconvSafety, FifoAtTheOutputIsWrittenThrough) {
    dir.write("a.bin", kBin);
    makeFifo(dir / "out.hex");
    const int reader = ::open((dir / "out.hex").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ChildProcess child(argv({"a.bin", "-o=out.hex", "-s"}), inDir());
    const std::string received = readUntilWriterCloses(reader);
    ::close(reader);
    const ProcessResult r = child.wait(kPatience);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(received, kBinAsHex);
    EXPECT_TRUE(isFifo(dir / "out.hex"));
    EXPECT_EQ(tempFiles(dir.path()), std::vector<std::string>{});
}

// Opening a FIFO waits for a writer: a FIFO that is the output as well, through a link, is
// refused before the input is opened.
TEST_F(HexconvSafety, FifoThatIsAlsoTheOutputIsRefusedAtOnce) {
    makeFifo(dir / "in.hex");
    fs::create_symlink("in.hex", dir / "out.bin");
    const ProcessResult r = run({"in.hex", "-o=out.bin", "-h", "-s"});
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.out, error("output file must not equal to input file"));
    EXPECT_TRUE(isFifo(dir / "in.hex"));
}

// The links of /proc name no path for a pipe ("pipe:[...]"); what the link opens decides.
TEST_F(HexconvSafety, PipeReachedThroughProcIsWrittenThrough) {
    dir.write("a.bin", kBin);
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    fs::create_symlink("/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(pipe_fds[1]),
                       dir / "out.hex");
    const ProcessResult r = run({"a.bin", "-o=out.hex", "-s"});
    ::close(pipe_fds[1]);
    char buffer[4096];
    const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
    ::close(pipe_fds[0]);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), kBinAsHex);
    EXPECT_TRUE(fs::is_symlink(dir / "out.hex"));
}

// The output is larger than the pipe holds, so the writer is still writing when the reader leaves.
TEST_F(HexconvSafety, FifoReaderThatLeavesIsAWriteError) {
    dir.write("a.bin", patternText(0x10000, 0));
    makeFifo(dir / "out.hex");
    const int reader = ::open((dir / "out.hex").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ChildProcess child(argv({"a.bin", "-o=out.hex"}), inDir());
    pollfd p{reader, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())), 1);
    ::close(reader);
    const ProcessResult r = child.wait(kPatience);
    EXPECT_EQ(r.exit_status, 254);
    EXPECT_EQ(r.out, kBanner + error("Stream write error") + reason("Broken pipe"));
    EXPECT_TRUE(isFifo(dir / "out.hex"));
}

// The link stays as it was; the file it ends at gets the output, through a temporary file in
// that file's folder.
TEST_F(HexconvSafety, SymbolicLinkAtTheOutputStaysALink) {
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, std::string>> links;  // link name, target text
        std::string output_option;
        std::string target;  // where the output must land, "" for /dev/null
    };
    const std::string device = testDevice("null", 3);
    if (device.empty()) {
        GTEST_SKIP() << "no device node of the test's own";
    }
    const Case cases[] = {
        {"to a file", {{"out.hex", "data/real.hex"}}, "-o=out.hex", "data/real.hex"},
        {"to a missing file", {{"out.hex", "data/new.hex"}}, "-o=out.hex", "data/new.hex"},
        {"relative from the link's folder",
         {{"links/out.hex", "../data/real.hex"}},
         "-o=links/out.hex",
         "data/real.hex"},
        {"chain of links",
         {{"out.hex", "links/mid.hex"}, {"links/mid.hex", "../data/real.hex"}},
         "-o=out.hex",
         "data/real.hex"},
        {"to a device", {{"out.hex", (dir / device).string()}}, "-o=out.hex", ""},
    };
    for (const auto& c : cases) {
        TempDir work;
        fs::create_directory(work / "data");
        fs::create_directory(work / "links");
        work.write("a.bin", kBin);
        work.write("data/real.hex", kOlder);
        for (const auto& [link, target] : c.links) {
            fs::create_symlink(target, work / link);
        }
        const ProcessResult r =
            run({"a.bin", c.output_option, "-s"}, {.cwd = work.path(), .limits = {}, .traced = false});
        EXPECT_EQ(r.exit_status, 0) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        for (const auto& [link, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(work / link)) << c.what << ": " << link;
        }
        if (!c.target.empty()) {
            EXPECT_EQ(work.read(c.target), kBinAsHex) << c.what;
        }
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status(dir / device)));
        EXPECT_EQ(tempFiles(work.path()), std::vector<std::string>{}) << c.what;
    }
}

// A file size limit stands in for a full disk: the write fails part-way, in the default mode's
// one write and in -x's writes as the text is made, in both directions.
TEST_F(HexconvSafety, FullDiskKeepsTheOlderOutputAndSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        std::string input_name, input, output_name;
    };
    const std::string image = patternText(0x8000, 0);
    const Case cases[] = {
        {{"a.bin"}, "a.bin", image, "a.hex"},
        {{"a.bin", "-x"}, "a.bin", image, "a.hex"},
        {{"a.hex", "-x"}, "a.hex", asHex(image), "a.bin"},
    };
    for (const auto& c : cases) {
        TempDir work;
        work.write(c.input_name, c.input);
        work.write(c.output_name, kOlder);
        const ProcessResult r =
            run(c.args, {.cwd = work.path(), .limits = {{RLIMIT_FSIZE, 4096}}, .traced = false});
        EXPECT_EQ(r.exit_status, 254) << c.args.back();
        EXPECT_EQ(r.out, kBanner + error("Stream write error") + reason("File too large")) << c.args.back();
        EXPECT_EQ(work.read(c.output_name), kOlder) << c.args.back();
        EXPECT_EQ(tempFiles(work.path()), std::vector<std::string>{}) << c.args.back();
    }
}

// /proc files report a size of 0; the whole contents must still be read.
TEST_F(HexconvSafety, ProcFileIsReadToItsEnd) {
    const std::string contents = test_support::readFile("/proc/version");
    ASSERT_FALSE(contents.empty());
    dir.write("copy.bin", contents);
    ASSERT_EQ(run({"copy.bin", "-s"}).exit_status, 0);
    const ProcessResult r = run({"/proc/version", "-b", "-o=proc.hex", "-s"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(dir.read("proc.hex"), dir.read("copy.hex"));
}

// More than a pipe holds, so the reading must go on past the first read and the first growth.
TEST_F(HexconvSafety, FifoAsTheInputIsReadToItsEnd) {
    const std::string image = patternText(0xA000, 0);
    makeFifo(dir / "in.hex");
    ChildProcess child(argv({"in.hex", "-s"}), inDir());
    const int writer = openFifoWriter(dir / "in.hex");
    ASSERT_GE(writer, 0);
    EXPECT_TRUE(writeAll(writer, asHex(image)));
    ::close(writer);
    const ProcessResult r = child.wait(kPatience);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("in.bin"), image);
}

// A FIFO gives its text only once: a disagreeing overlap in it is reported without the earlier
// line instead of waiting for someone to write the FIFO again.
TEST_F(HexconvSafety, ConflictInAFifoIsReportedAtOnce) {
    makeFifo(dir / "in.hex");
    dir.write("in.bin", kOlder);
    ChildProcess child(argv({"in.hex", "-x", "-s"}), inDir());
    const int writer = openFifoWriter(dir / "in.hex");
    ASSERT_GE(writer, 0);
    EXPECT_TRUE(writeAll(writer, ":020000000102FB\r\n:0100010009F5\r\n:00000001FF\r\n"));
    ::close(writer);
    const ProcessResult r = child.wait(kPatience);
    EXPECT_EQ(r.exit_status, 252);
    EXPECT_EQ(r.out, error("Input hex file \"in.hex\", line 2: the byte at address 0x000001 differs from the "
                           "one that an earlier line put there"));
    EXPECT_EQ(dir.read("in.bin"), kOlder);
}

// A binary input is refused after its first 65,537 bytes, however large it is.
TEST_F(HexconvSafety, OversizedBinaryInputIsRefusedWithoutReadingItAll) {
    const std::string refusal = error("Input binary file \"in.img\" is too large (more than 65536 bytes)");
    {
        const int fd = ::open((dir / "in.img").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 100LL << 30), 0);  // 100 GiB, all of it a hole
        ::close(fd);
    }
    dir.write("in.hex", kOlder);
    ProcessResult r = run({"in.img", "-s"});
    EXPECT_EQ(r.exit_status, 252);
    EXPECT_EQ(r.out, refusal);
    EXPECT_EQ(dir.read("in.hex"), kOlder);

    fs::remove(dir / "in.img");
    makeFifo(dir / "in.img");
    ChildProcess child(argv({"in.img", "-s"}), inDir());
    const int writer = openFifoWriter(dir / "in.img");
    ASSERT_GE(writer, 0);
    // The reader stops after 65,537 bytes and leaves; the rest of this write then fails.
    EXPECT_FALSE(writeAll(writer, std::string(1 << 20, '\x5A')));
    ::close(writer);
    r = child.wait(kPatience);
    EXPECT_EQ(r.exit_status, 252);
    EXPECT_EQ(r.out, refusal);
    EXPECT_EQ(dir.read("in.hex"), kOlder);
}

// The sanitizers' allocator ends the process on a failed allocation instead of throwing, so this
// runs in plain builds only.
#if defined(__SANITIZE_ADDRESS__)
#define HEXCONV_PLAIN_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEXCONV_PLAIN_ALLOCATOR 0
#endif
#endif
#ifndef HEXCONV_PLAIN_ALLOCATOR
#define HEXCONV_PLAIN_ALLOCATOR 1
#endif

TEST_F(HexconvSafety, OutOfMemoryIsAnErrorLine) {
    if (!HEXCONV_PLAIN_ALLOCATOR) {
        GTEST_SKIP() << "a failed allocation ends a sanitized process";
    }
    {
        const int fd = ::open((dir / "big.hex").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 4LL << 30), 0);
        ::close(fd);
    }
    dir.write("big.bin", kOlder);
    const ProcessResult r = run({"big.hex"}, inDir({{RLIMIT_AS, rlim_t{512} << 20}}));
    EXPECT_EQ(r.exit_status, 254);
    EXPECT_EQ(r.out, kBanner + error("Not enough memory to convert file \"big.hex\""));
    EXPECT_EQ(dir.read("big.bin"), kOlder);
}

// Memory follows the image, not the number of records: a million one-byte records with a gap
// after each (a 2 MiB image) convert within an address-space limit far below what keeping track
// of every record would take, in rising and in falling address order.
TEST_F(HexconvSafety, ManySmallRecordsNeedNoMoreMemoryThanTheirImage) {
    if (!HEXCONV_PLAIN_ALLOCATOR) {
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    }
    constexpr std::size_t kRecords = 1u << 20;
    std::string image(2 * kRecords - 1, '\xFF');
    std::vector<std::string> segments(2 * kRecords / 0x10000);
    for (std::size_t i = 0; i < kRecords; ++i) {
        const std::size_t address = 2 * i;
        image[address] = static_cast<char>(i % 251);
        segments[address >> 16] +=
            test_support::hexRecord(0, static_cast<uint16_t>(address), {static_cast<uint8_t>(i % 251)}) +
            "\n";
    }
    const auto upper = [](std::size_t segment) {
        return test_support::hexRecord(4, 0, {0, static_cast<uint8_t>(segment)}) + "\n";
    };
    std::string rising;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        rising += upper(s) + segments[s];
    }
    std::string falling;
    for (std::size_t s = segments.size(); s-- > 0;) {
        falling += upper(s);
        const std::string& lines = segments[s];
        for (std::size_t end = lines.size(); end > 0;) {
            const std::size_t start = lines.rfind('\n', end - 2) + 1;  // 0 for the first line
            falling += lines.substr(start, end - start);
            end = start;
        }
    }
    for (const auto& [what, text] : {std::pair{"rising", rising}, std::pair{"falling", falling}}) {
        dir.write("many.hex", text + ":00000001FF\n");
        const ProcessResult r = run({"many.hex", "-x", "-s"}, inDir({{RLIMIT_AS, rlim_t{40} << 20}}));
        EXPECT_EQ(r.exit_status, 0) << what << ": " << r.out;
        EXPECT_TRUE(dir.read("many.bin") == image) << what;
    }
}

// A mask takes regular files (links to them too) and no names that begin with '.' unless the
// mask asks for them: a FIFO, a device link, a dangling link or a leftover temporary file in the
// folder is passed over.
TEST_F(HexconvSafety, MaskTakesRegularFilesWithoutLeadingDots) {
    struct Case {
        std::string mask;
        std::string out;
    };
    const Case cases[] = {
        {"*", line("a.hex --> a.bin") + line("link.hex --> link.bin") + converted(2)},
        {"*.hex", line("a.hex --> a.bin") + line("link.hex --> link.bin") + converted(2)},
        {".hid*", line(".hidden.hex --> .hidden.bin") + converted(1)},
    };
    const std::string device = testDevice("null", 3);
    if (device.empty()) {
        GTEST_SKIP() << "no device node of the test's own";
    }
    for (const auto& c : cases) {
        TempDir work;
        work.write("a.hex", kHex);
        work.write(".hidden.hex", kHex);
        work.write(".hexconv-Ab12Cd", kHex);
        makeFifo(work / "fifo.hex");
        fs::create_symlink("a.hex", work / "link.hex");
        fs::create_symlink(dir / device, work / "device.hex");
        fs::create_symlink("nowhere.hex", work / "dangling.hex");
        fs::create_directory(work / "sub.hex");
        const ProcessResult r = run({c.mask}, {.cwd = work.path(), .limits = {}, .traced = false});
        EXPECT_EQ(r.exit_status, 0) << c.mask;
        EXPECT_EQ(r.out, kBanner + c.out) << c.mask;
        EXPECT_TRUE(isFifo(work / "fifo.hex")) << c.mask;
        EXPECT_FALSE(work.exists(".hexconv-Ab12Cd.bin")) << c.mask;
    }
}

// The signal comes right after the temporary file has been created: the run ends by that
// signal, the temporary file is gone and the older output is untouched.
TEST_F(HexconvSafety, SignalWhileWritingRemovesTheTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        TempDir work;
        work.write("a.hex", kHex);
        work.write("a.bin", kOlder);
        ChildProcess child(argv({"a.hex"}), {.cwd = work.path(), .limits = {}, .traced = true});
        ASSERT_TRUE(child.signalAfterExclusiveCreate(signal)) << "no temporary file was created";
        const ProcessResult r = child.wait(kPatience);
        EXPECT_EQ(r.exit_status, 128 + signal) << signal;
        EXPECT_EQ(work.read("a.bin"), kOlder) << signal;
        EXPECT_EQ(tempFiles(work.path()), std::vector<std::string>{}) << signal;
    }
}

// The input is a FIFO the test holds open half-written, so the conversion is still reading.
TEST_F(HexconvSafety, SignalWhileReadingLeavesNoOutput) {
    const std::string hex = asHex(patternText(0x1000, 0));
    makeFifo(dir / "in.hex");
    dir.write("in.bin", kOlder);
    ChildProcess child(argv({"in.hex"}), inDir());
    const int writer = openFifoWriter(dir / "in.hex");
    ASSERT_GE(writer, 0);
    EXPECT_TRUE(writeAll(writer, hex.substr(0, hex.size() / 2)));
    ::kill(child.pid(), SIGTERM);
    const ProcessResult r = child.wait(kPatience);
    ::close(writer);
    EXPECT_EQ(r.exit_status, 128 + SIGTERM);
    EXPECT_EQ(dir.read("in.bin"), kOlder);
    EXPECT_EQ(tempFiles(dir.path()), std::vector<std::string>{});
}

}  // namespace
