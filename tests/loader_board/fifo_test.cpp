// FIFOs in the places of vantrel's files: a stop signal ends a wait for a partner that never
// comes, and a partner that does come is served as by any file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "board_run.h"
#include "error/exit_status.h"
#include "process.h"

namespace board_test {
namespace {

const std::string READ_BLOCK = requestPrefix(0xC0, 0xA2);
constexpr size_t READ_BLOCKS = 256 / 64;

size_t blocksRead(const std::vector<std::string>& log, const std::string& type = "24LC02") {
    const std::string block = type == "24LC02" ? READ_BLOCK : requestPrefix(0xC0, 0xA9);
    return static_cast<size_t>(std::count_if(
        log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(block); }));
}

// Whether the process is vantrel itself (not the shell before it) and has its handler for
// `signal` in place, so that the signal is noted rather than ending it outright.
bool catchesSignal(pid_t pid, int signal) {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error || !std::filesystem::equivalent(program, VANTREL_PATH, error)) {
        return false;
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:")) {
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
        }
    }
    return false;
}

const char* signalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

void makeFifo(const std::filesystem::path& path) {
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}

TEST(Fifos, AStopSignalEndsTheWaitForAPartnerThatNeverComes) {
    const Bytes contents = pattern(256, 1);
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* fifo;
        int signal;
        // The signal waits for the EEPROM to have been read, so that no transfer is left at
        // which the run could stop before it reaches the FIFO.
        bool after_read;
    } cases[] = {
        {"firmware", {"-t", "24LC02", "-r", "out.hex"}, "Vend_Ax.hex", SIGINT, false},
        {"firmware's C source", {"-t", "24LC02", "-r", "out.hex"}, "Vend_Ax.cpp", SIGTERM, false},
        {"-p input", {"-t", "24LC02", "-p", "new.hex"}, "new.hex", SIGHUP, true},
        {"-v input", {"-t", "24LC02", "-v", "new.hex"}, "new.hex", SIGINT, true},
        {"-r output", {"-t", "24LC02", "-r", "out.hex"}, "out.hex", SIGTERM, true},
        {"backup", {"-t", "24LC02", "-p", "new.hex"}, "saved_eeprom_image.hex", SIGINT, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRun run;
        run.setEeprom(contents);
        run.work.write("new.hex", toIntelHex(pattern(256, 2)));
        makeFifo(run.work / c.fifo);
        auto files_before = run.work.names();
        bool sent = false;

        const auto result = run.runActing(
            run.boardOptions("24LC02"), c.args, [&](pid_t vantrel, const std::vector<std::string>& log) {
                if (!catchesSignal(vantrel, c.signal) || (c.after_read && blocksRead(log) < READ_BLOCKS)) {
                    return false;
                }
                kill(vantrel, c.signal);
                return sent = true;
            });

        ASSERT_TRUE(sent);
        EXPECT_EQ(result.exit_status, 7);
        const std::string stop_line =
            std::string("Error: Stopped by ") + signalName(c.signal) + "; EEPROM unchanged\n";
        EXPECT_TRUE(result.out.starts_with("EEPROM is 24LC02 (256 bytes)\n")) << result.out;
        EXPECT_TRUE(result.out.ends_with(stop_line)) << result.out;
        EXPECT_EQ(result.err, "") << "the board and libusb released";
        EXPECT_FALSE(logHas(result.log, "1 40 A2"));
        EXPECT_EQ(run.eeprom(), contents);
        auto files_after = run.work.names();
        std::erase(files_before, "Vend_Ax.cpp");
        std::erase(files_after, "Vend_Ax.cpp");
        EXPECT_EQ(files_after, files_before);
    }
}

// A partner that connects and then stalls: a writer that sends part of the file and waits, a
// reader that takes nothing. A stop signal ends the read or write it holds up, as it ends a wait
// for a partner, and the run stops with the board released.
TEST(Fifos, AStopSignalEndsAReadOrWriteThatThePartnerStalls) {
    const std::string firmware = test_support::readFile(EEPROM_ACCESS_FIRMWARE_PATH);
    const std::string new_hex = toIntelHex(pattern(256, 2));
    const struct {
        const char* name;
        const char* type;
        std::vector<std::string> args;
        const char* fifo;
        // What the partner writes before it stalls; none: it reads, from a one-page pipe.
        std::optional<std::string> sent;
        size_t read_blocks;  // the EEPROM reads that come before the FIFO is opened
    } cases[] = {
        {"-p input", "24LC02", {"-t", "24LC02", "-p", "new.hex"}, "new.hex", new_hex.substr(0, 100), 4},
        {"firmware", "24LC02", {"-t", "24LC02", "-v", "new.hex"}, "Vend_Ax.hex", firmware.substr(0, 100), 0},
        // 45 KB of HEX text, more than the reader's pipe takes.
        {"-r output", "24LC128", {"-t", "24LC128", "-r", "out.hex"}, "out.hex", std::nullopt, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRun run;
        const Bytes contents = pattern(std::string(c.type) == "24LC02" ? 256 : 16384, 1);
        run.setEeprom(contents);
        run.work.write("new.hex", new_hex);
        makeFifo(run.work / c.fifo);
        int partner = -1;
        std::optional<std::chrono::steady_clock::time_point> stalled;
        bool sent = false;

        const auto result = run.runActing(
            run.boardOptions(c.type), c.args, [&](pid_t vantrel, const std::vector<std::string>& log) {
                if (!catchesSignal(vantrel, SIGTERM) || blocksRead(log, c.type) < c.read_blocks) {
                    return false;
                }
                if (partner < 0) {
                    partner = open((run.work / c.fifo).c_str(),
                                   (c.sent ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
                    if (partner < 0) return false;
                    if (c.sent) {
                        EXPECT_EQ(write(partner, c.sent->data(), c.sent->size()),
                                  static_cast<ssize_t>(c.sent->size()));
                    } else {
                        EXPECT_GE(fcntl(partner, F_SETPIPE_SZ, 4096), 0);
                    }
                    stalled = std::chrono::steady_clock::now();
                }
                // Long enough for vantrel to be held up by it.
                if (std::chrono::steady_clock::now() - *stalled < std::chrono::milliseconds(500)) {
                    return false;
                }
                kill(vantrel, SIGTERM);
                return sent = true;
            });
        if (partner >= 0) close(partner);

        ASSERT_TRUE(sent);
        EXPECT_EQ(result.exit_status, exitStatus(ErrorKind::Stopped));
        EXPECT_TRUE(result.out.ends_with("Error: Stopped by SIGTERM; EEPROM unchanged\n")) << result.out;
        EXPECT_EQ(result.err, "") << "the board and libusb released";
        EXPECT_EQ(run.eeprom(), contents);
    }
}

// The partner arrives while vantrel waits: the file goes through the FIFO as through any file.
TEST(Fifos, APartnerThatComesIsServed) {
    const Bytes old_contents = pattern(256, 1);
    const Bytes new_contents = pattern(256, 2);
    for (const bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "-p input" : "-r output");
        BoardRun run;
        run.setEeprom(old_contents);
        const std::string fifo = reading ? "new.hex" : "out.hex";
        makeFifo(run.work / fifo);
        std::optional<std::chrono::steady_clock::time_point> read_done;
        int partner = -1;
        const std::string new_hex = toIntelHex(new_contents);

        const auto result = run.runActing(
            run.boardOptions("24LC02"), {"-t", "24LC02", reading ? "-p" : "-r", fifo},
            [&](pid_t, const std::vector<std::string>& log) {
                if (blocksRead(log) < READ_BLOCKS) {
                    return false;
                }
                if (!read_done) {
                    read_done = std::chrono::steady_clock::now();
                }
                // Late enough for vantrel to be waiting for it.
                if (std::chrono::steady_clock::now() - *read_done < std::chrono::milliseconds(300)) {
                    return false;
                }
                partner =
                    open((run.work / fifo).c_str(), (reading ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
                if (partner >= 0 && reading) {
                    EXPECT_EQ(write(partner, new_hex.data(), new_hex.size()),
                              static_cast<ssize_t>(new_hex.size()));
                    close(partner);
                }
                return partner >= 0;
            });

        EXPECT_EQ(result.exit_status, 0) << result.out;
        EXPECT_EQ(result.err, "");
        if (reading) {
            EXPECT_TRUE(result.out.ends_with("Completed Programming\n")) << result.out;
            EXPECT_EQ(run.eeprom(), new_contents);
        } else {
            ASSERT_GE(partner, 0);
            char text[4096];
            const ssize_t got = read(partner, text, sizeof text);
            close(partner);
            EXPECT_EQ(std::string(text, static_cast<size_t>(std::max<ssize_t>(got, 0))),
                      toIntelHex(old_contents));
        }
    }
}

}  // namespace
}  // namespace board_test
