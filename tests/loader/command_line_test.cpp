#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "error/vantrel_error.h"
#include "text_console.h"

namespace {

const std::string USAGE =
    "\nUsage: \n"
    "    vantrel -t <eeprom_type> -r <filename> \n"
    "    vantrel -t <eeprom_type> -p <filename> \n"
    "    vantrel -t <eeprom_type> -v <filename> \n\n"
    "    eeprom_type = 24LC01, 24LC02, 24LC04, 24LC64, 24LC128, M24128\n"
    "    -p = Program EEPROM\n"
    "    -r = Read EEPROM\n"
    "    -v = Verify EEPROM\n\n";

// What the fake service was asked to do.
struct Call {
    std::string procedure;
    std::string type_name;
    uint32_t size;
    EepromRequest access;
    std::string filename;
};

std::vector<Call> calls;
// The options of each call.
std::vector<ActionOptions> call_options;

const char* procedureName(EepromAction action) {
    switch (action) {
        case EepromAction::Read:
            return "read";
        case EepromAction::Program:
            return "write";
        case EepromAction::RunFirmware:
            return "run";
        case EepromAction::Verify:
            break;
    }
    return "verify";
}

// Records the call, then does what `then` says.
BoardService recording(const std::function<void()>& then = [] {}) {
    return {nullptr, [then](const BoardChoice& choice, EepromAction action, std::optional<EepromTypes> type,
                            const std::string& filename, const ActionOptions& options) {
                EXPECT_EQ(choice.mode, BoardChoice::Mode::TheTable);
                // No type: the part found on the board is served.
                calls.push_back({procedureName(action), type ? type->name : "", type ? type->size : 0,
                                 type ? type->eepromAccessType : EepromRequest{}, filename});
                call_options.push_back(options);
                then();
            }};
}

struct Outcome {
    int status;
    TextConsole text;
};

Outcome run(const std::vector<std::string>& words, const BoardService& service = recording()) {
    calls.clear();
    call_options.clear();
    std::vector<std::string> arguments{"vantrel"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    Outcome result{};
    result.status = runCommandLine(static_cast<int>(arguments.size()), argv.data(), result.text, service);
    return result;
}

struct AcceptedCase {
    std::vector<std::string> words;
    Call call;
    std::string action_line;
};

void PrintTo(const AcceptedCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.words);
}

class CommandLineAccepted : public testing::TestWithParam<AcceptedCase> {};

TEST_P(CommandLineAccepted, DispatchesOnce) {
    const AcceptedCase& c = GetParam();
    const Outcome result = run(c.words);
    EXPECT_EQ(result.status, 0);
    const std::string type_line = c.call.type_name.empty() ? ""
                                                           : "EEPROM is " + c.call.type_name + " (" +
                                                                 std::to_string(c.call.size) + " bytes)\n";
    EXPECT_EQ(result.text.out, type_line + "EEPROM action is " + c.action_line + "\n");
    EXPECT_EQ(result.text.err, "");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].procedure, c.call.procedure);
    EXPECT_EQ(calls[0].type_name, c.call.type_name);
    EXPECT_EQ(calls[0].size, c.call.size);
    EXPECT_EQ(calls[0].access, c.call.access);
    EXPECT_EQ(calls[0].filename, c.call.filename);
}

const std::string SALEAE_FILE = "eeprom_image_saleae.hex";

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineAccepted,
    testing::Values(
        AcceptedCase{{"-t", "24lc64", "-r", "out.hex"},
                     {"read", "24LC64", 8192, EepromRequest_Large, "out.hex"},
                     "Read"},
        AcceptedCase{{"-t", "M24128", "-p", "new.hex"},
                     {"write", "M24128", 16384, EepromRequest_Large, "new.hex"},
                     "Program"},
        AcceptedCase{{"-v", "in.hex", "-t", "24LC01"},
                     {"verify", "24LC01", 128, EepromRequest_Small, "in.hex"},
                     "Verify"},
        AcceptedCase{
            {"-t", "24LC04", "-r", "-t"}, {"read", "24LC04", 512, EepromRequest_Small, "-t"}, "Read"},
        AcceptedCase{{"-r", "out.hex"}, {"read", "", 0, EepromRequest{}, "out.hex"}, "Read"},
        AcceptedCase{{"-p", "-t"}, {"write", "", 0, EepromRequest{}, "-t"}, "Program"},
        AcceptedCase{{"-s"}, {"write", "24LC02", 256, EepromRequest_Small, SALEAE_FILE}, "Program"},
        AcceptedCase{{"-t", "24LC64", "-s", "-s"},
                     {"write", "24LC02", 256, EepromRequest_Small, SALEAE_FILE},
                     "Program"},
        AcceptedCase{{"-r", "out.hex", "-s", "-s"},
                     {"write", "24LC02", 256, EepromRequest_Small, SALEAE_FILE},
                     "Program"}));

struct RefusedCase {
    std::vector<std::string> words;
    bool usage;
    std::string reason;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.words);
}

class CommandLineRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(CommandLineRefused, ReportsErrorWithoutDispatch) {
    const RefusedCase& c = GetParam();
    const Outcome result = run(c.words);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.text.out, "Error: " + c.reason + "\n");
    EXPECT_EQ(result.text.err, c.usage ? USAGE : "");
    EXPECT_TRUE(calls.empty());
}

const std::string LONG_TYPE(200, 'Q');

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRefused,
    testing::Values(RefusedCase{{}, true, "Wrong number of arguments"},
                    RefusedCase{{"-t", "24LC02", "-r"}, true, "Wrong number of arguments"},
                    RefusedCase{{"-t", "24LC02"}, true, "Illegal or missing arguments"},
                    RefusedCase{{"-r", "out.hex", "x"}, true, "Wrong number of arguments"},
                    RefusedCase{{"-t", "24LC02", "-r", "out.hex", "-s"}, true, "Wrong number of arguments"},
                    RefusedCase{{"-t", "24LC02", "-t", "24LC04"}, false, "Conflicting options"},
                    RefusedCase{{"-s", "-t", "24LC64", "-s"}, false, "Conflicting options"},
                    RefusedCase{{"-r", "a.hex", "-p", "b.hex"}, false, "Multiple filenames"},
                    RefusedCase{{"-s", "-r", "out.hex", "-s"}, false, "Multiple filenames"},
                    RefusedCase{{"-x"}, true, "Illegal arguments '-x'"},
                    RefusedCase{{"-t", "24LC02", "-R", "out.hex"}, true, "Illegal arguments '-R'"},
                    RefusedCase{{"-t24LC02", "-r", "out.hex", "x"}, true, "Illegal arguments '-t24LC02'"},
                    RefusedCase{{"-t", "-r", "out.hex", "x"}, true, "Illegal arguments 'out.hex'"},
                    RefusedCase{{"-p"}, true, "Illegal or missing arguments"},
                    RefusedCase{{"-t"}, true, "Illegal or missing arguments"},
                    RefusedCase{{"-t", "24LC1025", "-r", "out.hex"}, true, "Unknown EEPROM type '24LC1025'"},
                    RefusedCase{{"-t", "24LC", "-r", "out.hex"}, true, "Unknown EEPROM type '24LC'"},
                    // The reason is cut to 99 characters, closing quote included.
                    RefusedCase{{"-t", LONG_TYPE, "-r", "out.hex"},
                                true,
                                "Unknown EEPROM type '" + LONG_TYPE.substr(0, 99 - 21)}));

// The words for the boot image and RAM: what they hand the service, and what they refuse.
TEST(CommandLine, BootWordsReachTheServiceWithTheirOptions) {
    const Outcome ids = run({"-q", "--force", "-t", "24LC128", "--ids", "0925:3881", "--config", "400kHz"});
    EXPECT_EQ(ids.status, 0) << ids.text.out;
    EXPECT_EQ(ids.text.out, "EEPROM is 24LC128 (16384 bytes)\nEEPROM action is Program\n");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].procedure, "write");
    EXPECT_TRUE(call_options[0].quiet);
    EXPECT_TRUE(call_options[0].force);
    ASSERT_TRUE(call_options[0].ids);
    EXPECT_EQ(call_options[0].ids->pid, 0x3881);
    EXPECT_EQ(call_options[0].ids->config, 0x01);
    EXPECT_FALSE(call_options[0].c2);

    const Outcome c2 = run({"-t", "24LC64", "--c2", "fw.hex", "--ids", "1D50:608C:0100"});
    EXPECT_EQ(c2.status, 0) << c2.text.out;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].filename, "fw.hex");
    EXPECT_TRUE(call_options[0].c2);
    EXPECT_EQ(call_options[0].ids->did, 0x0100);
    EXPECT_FALSE(call_options[0].ids->config) << "kept as the EEPROM holds it";

    const Outcome ram = run({"--run", "fw.hex"});
    EXPECT_EQ(ram.status, 0);
    EXPECT_EQ(ram.text.out, "");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].procedure, "run");

    const Outcome quiet_read = run({"-q", "-t", "24LC02", "-r", "--ids"});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].filename, "--ids") << "a file's name is no word";
    EXPECT_TRUE(call_options[0].quiet);
    EXPECT_FALSE(call_options[0].i2c) << "the board's own clock";

    const Outcome fast_read = run({"--i2c", "400", "-q", "-r", "out.hex"});
    EXPECT_EQ(fast_read.status, 0) << fast_read.text.out;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(call_options[0].i2c, I2cClock::Fast);
    EXPECT_TRUE(call_options[0].quiet);
    EXPECT_EQ(run({"--i2c", "100", "-t", "24LC02", "--ids", "0925:3881"}).status, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(call_options[0].i2c, I2cClock::Standard);

    for (const auto& [words, reason] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"-t", "24LC02", "--ids", "925:3881"},
              "Illegal ids '925:3881': want VID:PID or VID:PID:DID in hex"},
             {{"-t", "24LC02", "--ids", "0925:3881", "--config", "fast"},
              "Illegal configuration 'fast': want 400kHz, disconnect, 400kHz,disconnect or none"},
             {{"--ids", "0925:3881"}, "--ids and -t are wanted"},
             {{"-t", "24LC02", "--c2", "fw.hex"}, "--ids and -t are wanted"},
             {{"-t", "24LC02", "--ids"}, "Missing value after '--ids'"},
             {{"-t", "24LC02", "--run", "fw.hex"}, "--run takes no other words but the board words"},
             {{"--run", "a.hex", "--c2", "b.hex"}, "Conflicting options"},
             {{"-q", "-q", "-t", "24LC02", "-r", "out.hex"}, "Conflicting options"},
             {{"--i2c", "400kHz", "-r", "out.hex"}, "Illegal I2C clock '400kHz': want 100 or 400 (kHz)"},
             {{"--i2c", "100", "--i2c", "400", "-r", "out.hex"}, "Conflicting options"},
             {{"--i2c", "400", "--run", "fw.hex"}, "--run takes no other words but the board words"},
         }) {
        const Outcome refused = run(words);
        EXPECT_EQ(refused.status, 2) << reason;
        EXPECT_EQ(refused.text.out, "Error: " + reason + "\n");
        EXPECT_TRUE(calls.empty()) << reason;
    }
}

TEST(CommandLine, ProcedureFailureFollowsTypeAndActionLines) {
    const Outcome result =
        run({"-t", "24LC02", "-p", "new.hex"}, recording([] { throw VantrelError("No devices found"); }));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.text.out,
              "EEPROM is 24LC02 (256 bytes)\nEEPROM action is Program\nError: No devices found\n");
    EXPECT_EQ(result.text.err, "");
}

TEST(CommandLine, StandardLibraryFailureIsReported) {
    const Outcome result = run({"-t", "24LC02", "-r", "out.hex"}, recording([] { throw std::bad_alloc(); }));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.text.out,
              "EEPROM is 24LC02 (256 bytes)\nEEPROM action is Read\nError: std::bad_alloc\n");
}

TEST(EepromTypeLookup, MatchesWholeNameWithoutAsciiCase) {
    for (const EepromTypes& row : eepromTypes) {
        EXPECT_EQ(getEepromType(row.name), &row);
    }
    EXPECT_EQ(getEepromType("m24128"), &eepromTypes[5]);
    EXPECT_EQ(getEepromType("24Lc128"), &eepromTypes[4]);
    for (const char* name : {"", "24LC1", "24LC0", "24LC1280", " 24LC02", "24LC02 "}) {
        EXPECT_EQ(getEepromType(name), nullptr) << "'" << name << "'";
    }
}

}  // namespace
