// fx2sim with one board or several, each there from the start, as libusb meets them.
#include "fx2sim_run.h"

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace fx2sim_test {
namespace {

// libusb reads the bus and address from sysfs and the port numbers from the device's sysfs name;
// a port behind a hub needs the hub as a device of its own.
TEST_F(Fx2simRun, EveryBoardIsListedWithItsIdsAddressAndPort) {
    auto default_ports =
        probe({"--board", "0925:3881", "--board", "2A0E:0020", "--board", "1234:5678"}, {"list"});
    ASSERT_EQ(default_ports.exit_status, 0) << default_ports.err;
    EXPECT_EQ(lines(default_ports.out), (std::vector<std::string>{"0925:3881 bus 1 device 2 port 1-1",
                                                                  "2A0E:0020 bus 1 device 3 port 1-2",
                                                                  "1234:5678 bus 1 device 4 port 1-3"}));

    auto given_ports = probe({"--port", "1-4.2", "--board", "0925:3881", "--port", "2-1", "--board",
                              "2A0E:0020", "--port", "1-4.3.1", "--board", "1234:5678", "--port", "1-1"},
                             {"list"});
    ASSERT_EQ(given_ports.exit_status, 0) << given_ports.err;
    EXPECT_EQ(lines(given_ports.out), (std::vector<std::string>{
                                          "05E3:0608 bus 1 device 2 port 1-4",
                                          "05E3:0608 bus 1 device 3 port 1-4.3",
                                          "04B4:8613 bus 1 device 4 port 1-4.2",
                                          "2A0E:0020 bus 1 device 5 port 1-4.3.1",
                                          "1234:5678 bus 1 device 6 port 1-1",
                                          "0925:3881 bus 2 device 2 port 2-1",
                                      }));
}

// One session as the loader runs it: the firmware load, its release, then EEPROM blocks, with
// the EEPROM file loaded before and saved after.
TEST_F(Fx2simRun, SessionIsLoggedAndTheEepromFileKeepsTheWrites) {
    dir.write("eeprom.bin", "\x11\x22\x33");
    auto result =
        probe({"--cpu=model", "--eeprom-type", "24LC02", "--eeprom", "eeprom.bin", "--log", log_file},
              {"04B4:8613", "in:A2:0:2", "out:A0:E600:01", "out:A0:0:02010000", "in:A0:0:4", "out:A0:E600:00",
               "in:A2:1:3", "out:A2:FE:AABB", "in:A9:0:2", "out:A9:0:77"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out,
              "config 1\nclaim OK\n"
              "LIBUSB_ERROR_PIPE \n1\n4\n4 02010000\n1\n3 2233FF\n2\n2 CDCD\n1\n");
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "1 C0 A2 0000 0000 0002 STALL",
                         "1 40 A0 E600 0000 0001 OK 01",
                         "1 40 A0 0000 0000 0004 OK 02010000",
                         "1 C0 A0 0000 0000 0004 OK 02010000",
                         "1 40 A0 E600 0000 0001 OK 00",
                         "1 C0 A2 0001 0000 0003 OK 2233FF",
                         "1 40 A2 00FE 0000 0002 OK AABB",
                         "1 C0 A9 0000 0000 0002 OK CDCD",
                         "1 40 A9 0000 0000 0001 OK 77",
                     }));
    EXPECT_EQ(dir.read("eeprom.bin"), "\x11\x22\x33" + std::string(251, '\xFF') + "\xAA\xBB");
}

TEST_F(Fx2simRun, SecondBoardIsLoggedUnderItsNumberAndAppendsToTheLog) {
    dir.write("transfers.log", "earlier line\n");
    auto result = probe({"--board", "0925:3881", "--board", "2A0E:0021", "--log", log_file},
                        {"2A0E:0021", "in:A0:E600:1"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(log(), (std::vector<std::string>{"earlier line", "2 C0 A0 E600 0000 0001 OK 00"}));
}

TEST_F(Fx2simRun, UnconfiguredBoardIsSetToConfigurationOne) {
    auto unconfigured = probe({"--config", "0", "--log", log_file}, {"04B4:8613", "in:A0:0:1"});
    ASSERT_EQ(unconfigured.exit_status, 0) << unconfigured.err;
    EXPECT_EQ(unconfigured.out, "config 0\nclaim OK\n1 00\n");
    EXPECT_EQ(log(), (std::vector<std::string>{"1 SETCONFIG 1", "1 C0 A0 0000 0000 0001 OK 00"}));
}

TEST_F(Fx2simRun, ClaimFailsWithTheErrnoAsked) {
    struct Case {
        const char* errno_name;
        const char* libusb_error;
    };
    for (const Case& c : {Case{"EBUSY", "LIBUSB_ERROR_BUSY"}, Case{"ENODEV", "LIBUSB_ERROR_NO_DEVICE"}}) {
        auto result = probe({"--fail-claim", c.errno_name}, {"04B4:8613"});
        EXPECT_EQ(result.exit_status, 1) << "the command's status is passed on";
        EXPECT_EQ(result.out, std::string("config 1\nclaim ") + c.libusb_error + "\n");
    }
}

// A timed-out transfer must be cancelled by libusb and leave the board usable, as a stall
// and a short transfer do.
TEST_F(Fx2simRun, InjectedFailureHitsOnlyTheNthTransfer) {
    struct Case {
        const char* kind;
        const char* probe_line;
        const char* log_line;
    };
    const Case cases[] = {
        {"timeout", "LIBUSB_ERROR_TIMEOUT ", "1 C0 A0 0000 0000 0004 TIMEOUT"},
        {"stall", "LIBUSB_ERROR_PIPE ", "1 C0 A0 0000 0000 0004 STALL"},
        {"short", "3 000000", "1 C0 A0 0000 0000 0004 SHORT 000000"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "transfers.log");
        auto result = probe({"--fail-at", std::string("2:") + c.kind, "--log", log_file},
                            {"04B4:8613", "in:A0:0:4", "in:A0:0:4", "in:A0:0:4"});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(lines(result.out), (std::vector<std::string>{"config 1", "claim OK", "4 00000000",
                                                               c.probe_line, "4 00000000"}))
            << c.kind;
        EXPECT_EQ(log().at(1), c.log_line);
        EXPECT_EQ(log().size(), 3u);
    }
}

// The kernel gives interface 0 to one open file at a time; closing it frees the interface.
TEST_F(Fx2simRun, SecondClaimOfAHeldBoardFailsWithEbusy) {
    const std::string probe = USB_PROBE_PATH;
    const std::string script = probe + " 04B4:8613 touch:held await:checked in:A0:E600:1 > first.out & " +
                               "while [ ! -e held ]; do sleep 0.01; done; " + probe +
                               " 04B4:8613 > second.out; touch checked; wait; " + probe +
                               " 04B4:8613 in:A0:E600:1 > third.out";
    auto result = run({}, {"/bin/sh", "-c", script});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(dir.read("first.out"), "config 1\nclaim OK\n1 00\n");
    EXPECT_EQ(dir.read("second.out"), "config 1\nclaim LIBUSB_ERROR_BUSY\n");
    EXPECT_EQ(dir.read("third.out"), "config 1\nclaim OK\n1 00\n");
}

// Loaded and started through request 0xA0, "MOV A,#12h; INC A; SJMP $" runs at 12 MHz until it
// spins on itself; the trace shows each instruction and the log the times of the transfers.
TEST_F(Fx2simRun, TraceShowsEachInstructionAndTheLogTheSimulatedTime) {
    auto result =
        probe({"--trace=trace.txt", "--log", log_file},
              {"04B4:8613", "out:A0:E600:01", "out:A0:0:74120480FE", "out:A0:E600:00", "in:B0:0:1"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    // Two rounds of the jump to itself at start-up and two more for the request tell it idles.
    EXPECT_EQ(lines(dir.read("trace.txt")), (std::vector<std::string>{
                                                "1 0.000000000 0000: 74 12    A=12 PSW=00 SP=07 DPTR=0000",
                                                "1 0.000000666 0002: 04       A=13 PSW=01 SP=07 DPTR=0000",
                                                "1 0.000001000 0003: 80 FE    A=13 PSW=01 SP=07 DPTR=0000",
                                                "1 0.000002000 0003: 80 FE    A=13 PSW=01 SP=07 DPTR=0000",
                                                "1 0.000003000 0003: 80 FE    A=13 PSW=01 SP=07 DPTR=0000",
                                                "1 0.000004000 0003: 80 FE    A=13 PSW=01 SP=07 DPTR=0000",
                                            }));
    EXPECT_EQ(lines(result.out).back(), "LIBUSB_ERROR_TIMEOUT ") << "nothing answers request B0";
    const auto logged = lines(dir.read("transfers.log"));
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[2], "0.000000000 1 40 A0 E600 0000 0001 OK 00");
    EXPECT_EQ(logged[3], "0.500003000 1 C0 B0 0000 0000 0001 TIMEOUT")
        << "the request came when the CPU idled at 3 us and was given up 500 ms later";
}

TEST_F(Fx2simRun, ExitStatusIsTheCommandsOrOursOnOwnFailure) {
    EXPECT_EQ(run({}, {"/bin/sh", "-c", "exit 7"}).exit_status, 7);
    EXPECT_EQ(run({}, {"/bin/sh", "-c", "kill -9 $$"}).exit_status, 128 + 9);

    auto bad_option = run({"--fail-at", "x"}, {"/bin/true"});
    EXPECT_EQ(bad_option.exit_status, 125);
    EXPECT_EQ(bad_option.err.rfind("fx2sim: --fail-at", 0), 0u) << bad_option.err;

    auto missing_command = run({}, {(dir / "no-such-program").string()});
    EXPECT_EQ(missing_command.exit_status, 125);
    EXPECT_EQ(missing_command.err.rfind("fx2sim: ", 0), 0u) << missing_command.err;

    dir.write("big.bin", std::string(257, '\0'));
    auto oversize = run({"--eeprom-type", "24LC02", "--eeprom", "big.bin"}, {"/bin/sh", "-c", "touch ran"});
    EXPECT_EQ(oversize.exit_status, 125);
    EXPECT_NE(oversize.err.find("more than the 24LC02 holds"), std::string::npos) << oversize.err;
    EXPECT_FALSE(dir.exists("ran"));
    EXPECT_EQ(dir.read("big.bin").size(), 257u);
}

TEST_F(Fx2simRun, CommandGetsThePreloadAndKeepsItsAsanOptions) {
    auto result = test_support::runProcess(
        {FX2SIM_PATH, "--", "/bin/sh", "-c", "printf '%s\\n%s\\n' \"$LD_PRELOAD\" \"$ASAN_OPTIONS\"; pwd"},
        inDir({"ASAN_OPTIONS=detect_leaks=1"}));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const auto out = lines(result.out);
    ASSERT_EQ(out.size(), 3u);
    // Our uevent socket names in the testbed, then umockdev's library.
    EXPECT_TRUE(std::regex_match(out[0], std::regex("/[^:]*/uevent-names\\.so:libumockdev-preload\\.so\\.0")))
        << out[0];
    EXPECT_EQ(out[1], "detect_leaks=1:verify_asan_link_order=0");
    EXPECT_EQ(std::filesystem::canonical(out[2]), std::filesystem::canonical(dir.path()));
}

}  // namespace
}  // namespace fx2sim_test
