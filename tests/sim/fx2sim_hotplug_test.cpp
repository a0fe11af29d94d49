// Boards that arrive and leave while the command runs, as libusb sees them, and boards served at
// the same time.
#include <string>
#include <vector>

#include "fx2sim_run.h"

namespace fx2sim_test {
namespace {

class Fx2simHotplug : public Fx2simRun {
protected:
    // A probe step that writes `line` to the control FIFO.
    std::string say(const std::string& line) const { return "say:" + control + ":" + line; }

    const std::string control = (dir / "control").string();
};

// A tool that looks at libusb's device list a few times a second sees every change: libusb
// learns of them from the uevents alone, as it does not read sysfs again.
TEST_F(Fx2simHotplug, ArrivalsAndRemovalsReachLibusbsDeviceList) {
    auto result =
        probe({"--board", "04B4:8613", "--board", "0925:3881", "--unplugged", "--control", control},
              {"watch", "seen:1", say("add 2"), "seen:2", say("remove 1"), "seen:3", say("add 1"), "seen:4"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(lines(result.out), (std::vector<std::string>{
                                     "arrived 1-1 bus 1 device 2 04B4:8613",
                                     "arrived 1-2 bus 1 device 3 0925:3881",
                                     "left 1-1 bus 1 device 2",
                                     "arrived 1-1 bus 1 device 4 04B4:8613",
                                 }))
        << "back at its port with the bus's next address";
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(dir.exists("control")) << "the FIFO goes with fx2sim";
}

// Two libusb processes on one bench, started one after the other as the same program (so that
// their uevent sockets have the same descriptor number): both see the board that arrives, as
// each process has a uevent socket of its own on a real system.
TEST_F(Fx2simHotplug, EveryProcessSeesTheArrivalsWhenSeveralWatch) {
    const std::string probe_path = USB_PROBE_PATH;
    const std::string script = "P='" + probe_path +
                               "'\n"
                               "$P watch say:a.ready:x seen:1 > a.out & A=$!\n"
                               "until [ -s a.ready ]; do sleep 0.02; done\n"
                               "$P watch say:b.ready:x seen:1 > b.out & B=$!\n"
                               "until [ -s b.ready ]; do sleep 0.02; done\n"
                               "echo 'add 1' > '" +
                               control +
                               "'\n"
                               "wait $A; a=$?; wait $B; b=$?\n"
                               "echo \"a $a $(cat a.out)\"; echo \"b $b $(cat b.out)\"";
    auto result =
        run({"--board", "04B4:8613", "--unplugged", "--control", control}, {"/bin/sh", "-c", script});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(lines(result.out), (std::vector<std::string>{
                                     "a 0 arrived 1-1 bus 1 device 2 04B4:8613",
                                     "b 0 arrived 1-1 bus 1 device 2 04B4:8613",
                                 }));
    EXPECT_EQ(result.err, "");
}

TEST_F(Fx2simHotplug, BoardWithADelayArrivesAndAnUnpluggedOneStaysAway) {
    auto result =
        run({"--board", "04B4:8613", "--board", "0925:3881", "--arrive-after", "300", "--board", "2A0E:0020",
             "--unplugged"},
            {"/bin/sh", "-c", std::string(USB_PROBE_PATH) + " watch seen:2 && " + USB_PROBE_PATH + " list"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(lines(result.out), (std::vector<std::string>{
                                     "arrived 1-1 bus 1 device 2 04B4:8613",
                                     "arrived 1-2 bus 1 device 3 0925:3881",
                                     "04B4:8613 bus 1 device 2 port 1-1",
                                     "0925:3881 bus 1 device 3 port 1-2",
                                 }));
}

// The held transfer is one that the board never answers; pulling the board out ends it at once,
// as the kernel ends the URBs of a device that has gone, and every later request fails alike.
// Plugged in again, the board starts as from power-up, its EEPROM kept.
TEST_F(Fx2simHotplug, RemovalEndsTheTransferUnderWayAndTheBoardComesBackPoweredUpAfresh) {
    auto result =
        probe({"--cpu=model", "--eeprom-type", "24LC02", "--eeprom", "eeprom.bin", "--fail-at", "6:timeout",
               "--control", control, "--log", log_file},
              {"04B4:8613", "out:A0:E600:01", "out:A0:0:AABBCCDD", "out:A0:E600:00", "out:A2:10:1234",
               "in:A0:0:4", "submit:in:A0:0:4", say("remove 1"), "reap", "in:A0:0:4", say("add 1"), "reopen",
               "in:A0:0:4", "out:A0:E600:01", "out:A0:0:00", "out:A0:E600:00", "in:A2:10:2"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(lines(result.out), (std::vector<std::string>{
                                     "config 1",
                                     "claim OK",
                                     "1",
                                     "4",
                                     "1",
                                     "2",
                                     "4 AABBCCDD",
                                     "LIBUSB_TRANSFER_NO_DEVICE ",
                                     "LIBUSB_ERROR_NO_DEVICE ",
                                     "reopened 1-1 bus 1 device 3",
                                     "config 1",
                                     "claim OK",
                                     "4 00000000",
                                     "1",
                                     "1",
                                     "1",
                                     "2 1234",
                                 }));
    ASSERT_EQ(log().size(), 11u) << "the request after the removal never reached the board";
    EXPECT_EQ(log()[5], "1 C0 A0 0000 0000 0004 TIMEOUT");
    EXPECT_EQ(dir.read("eeprom.bin").substr(0x10, 2), "\x12\x34");
}

TEST_F(Fx2simHotplug, InjectedUnplugPullsTheBoardOutDuringThatTransferOnly) {
    auto result = probe({"--fail-at", "2:unplug", "--control", control, "--log", log_file},
                        {"04B4:8613", "in:A0:E600:1", "in:A0:E600:1", "in:A0:E600:1", say("add 1"), "reopen",
                         "in:A0:E600:1"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(lines(result.out),
              (std::vector<std::string>{"config 1", "claim OK", "1 00", "LIBUSB_ERROR_NO_DEVICE ",
                                        "LIBUSB_ERROR_NO_DEVICE ", "reopened 1-1 bus 1 device 3", "config 1",
                                        "claim OK", "1 00"}));
    EXPECT_EQ(log(),
              (std::vector<std::string>{"1 C0 A0 E600 0000 0001 OK 00", "1 C0 A0 E600 0000 0001 UNPLUGGED",
                                        "1 C0 A0 E600 0000 0001 OK 00"}));
}

TEST_F(Fx2simHotplug, ControlLinesThatCannotBeObeyedAreReportedAndChangeNothing) {
    auto result =
        run({"--board", "04B4:8613", "--board", "0925:3881", "--unplugged", "--control", control},
            {"/bin/sh", "-c",
             "printf 'add 1\\nremove 2\\nadd 3\\nadd 0\\nplug 1\\nadd\\n\\n  add 1x\\n' > control; " +
                 std::string(USB_PROBE_PATH) + " list"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, "04B4:8613 bus 1 device 2 port 1-1\n");
    EXPECT_EQ(result.err,
              "fx2sim: control: board 1 is plugged in already\n"
              "fx2sim: control: board 2 is not plugged in\n"
              "fx2sim: control: there is no board 3\n"
              "fx2sim: control: there is no board 0\n"
              "fx2sim: control: cannot read 'plug 1': want 'add N' or 'remove N'\n"
              "fx2sim: control: cannot read 'add': want 'add N' or 'remove N'\n"
              "fx2sim: control: cannot read 'add 1x': want 'add N' or 'remove N'\n");

    dir.write("control", "a file of the user's");
    auto taken = run({"--control", control}, {"/bin/sh", "-c", "touch ran"});
    EXPECT_EQ(taken.exit_status, 125);
    EXPECT_EQ(taken.err, "fx2sim: cannot create the control FIFO '" + control + "': File exists\n");
    EXPECT_FALSE(dir.exists("ran"));
    EXPECT_EQ(dir.read("control"), "a file of the user's");
}

// Each board's requests run on a thread of its own. Two probes drive two boards that run the
// emulated CPU, meeting once both have loaded the program, so that their requests overlap; each
// gets its own board's answers, and each board sees its requests in order.
TEST_F(Fx2simHotplug, TwoBoardsServedAtOnceEachAnswerTheirOwn) {
    const std::string program = std::string(PROGRAM_DIR) + "/ep0_requests.bin";
    auto steps = [&](const char* me, const char* other, const std::string& data) {
        std::string text = std::string(" load:") + program + " touch:" + me + " await:" + other;
        for (int round = 0; round < 3; ++round) text += " out:B1:0:" + data + " out:B5:100: in:B2:0:3";
        return text;
    };
    const std::string probe_path = USB_PROBE_PATH;
    auto result = run({"--board", "04B4:8613", "--board", "0925:3881", "--log", log_file},
                      {"/bin/sh", "-c",
                       probe_path + " 04B4:8613" + steps("a", "b", "A1A2A3") + " > a.out & " + probe_path +
                           " 0925:3881" + steps("b", "a", "B1B2B3") + " > b.out; wait"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    for (const auto& [file, data] : {std::pair{"a.out", "A1A2A3"}, std::pair{"b.out", "B1B2B3"}}) {
        std::vector<std::string> expected{"config 1", "claim OK", "load OK"};
        for (int round = 0; round < 3; ++round)
            expected.insert(expected.end(), {"3", "0", std::string("3 ") + data});
        EXPECT_EQ(lines(dir.read(file)), expected) << file;
    }
    for (const char* board : {"1 ", "2 "}) {
        std::vector<std::string> requests;
        for (const std::string& line : log()) {
            if (line.starts_with(board) && line.find(" A0 ") == std::string::npos)
                requests.push_back(line.substr(2, 5));
        }
        EXPECT_EQ(requests, (std::vector<std::string>{"40 B1", "40 B5", "C0 B2", "40 B1", "40 B5", "C0 B2",
                                                      "40 B1", "40 B5", "C0 B2"}))
            << "board " << board;
    }
}

}  // namespace
}  // namespace fx2sim_test
