// The words that choose boards on vantrel's command line, with recording fakes for the
// procedures: what each accepted line hands over, and what the refused ones say.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "text_console.h"

namespace {

struct Served {
    BoardChoice::Mode mode;
    std::string which;
    std::optional<unsigned> count;
    EepromAction action;
    std::string type_name;
    std::string filename;
};

std::vector<Served> served;
int lists = 0;
std::vector<std::string> single_runs;

// A line without the words serves the one board of the table, as a single run.
void fakeServe(const BoardChoice& choice, EepromAction action, std::optional<EepromTypes> type,
               const std::string& filename, const ActionOptions&) {
    if (choice.mode == BoardChoice::Mode::TheTable) {
        single_runs.push_back(filename);
        return;
    }
    served.push_back({choice.mode, choice.selector ? choice.selector->text() : "", choice.count, action,
                      type ? type->name : "", filename});
}
void fakeList() {
    lists++;
}

struct Outcome {
    int status;
    TextConsole text;
};

Outcome run(std::vector<std::string> words) {
    served.clear();
    single_runs.clear();
    lists = 0;
    words.insert(words.begin(), "vantrel");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    Outcome result{};
    result.status =
        runCommandLine(static_cast<int>(words.size()), argv.data(), result.text, {fakeList, fakeServe});
    return result;
}

using Mode = BoardChoice::Mode;

TEST(BoardWords, AcceptedLinesHandTheChoiceOver) {
    const struct {
        std::vector<std::string> words;
        Served expected;
    } cases[] = {
        {{"-d", "1-4.2", "-t", "24LC02", "-r", "out.hex"},
         {Mode::Chosen, "1-4.2", {}, EepromAction::Read, "24LC02", "out.hex"}},
        {{"-d", "001:005", "-t", "24lc64", "-v", "a.hex"},
         {Mode::Chosen, "001:005", {}, EepromAction::Verify, "24LC64", "a.hex"}},
        {{"-d", "1d50:608c", "-s"},
         {Mode::Chosen, "1d50:608c", {}, EepromAction::Program, "24LC02", "eeprom_image_saleae.hex"}},
        {{"--all", "-t", "24LC128", "-p", "new.hex"},
         {Mode::All, "", {}, EepromAction::Program, "24LC128", "new.hex"}},
        {{"--each", "-t", "24LC02", "-p", "new.hex"},
         {Mode::Each, "", {}, EepromAction::Program, "24LC02", "new.hex"}},
        {{"--count", "8", "--each", "-t", "24LC02", "-r", "o.hex"},
         {Mode::Each, "", 8u, EepromAction::Read, "24LC02", "o.hex"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const Outcome result = run(c.words);
        EXPECT_EQ(result.status, 0) << result.text.out;
        ASSERT_EQ(served.size(), 1u);
        const Served& s = served.front();
        EXPECT_EQ(s.mode, c.expected.mode);
        EXPECT_EQ(s.which, c.expected.which);
        EXPECT_EQ(s.count, c.expected.count);
        EXPECT_EQ(s.action, c.expected.action);
        EXPECT_EQ(s.type_name, c.expected.type_name);
        EXPECT_EQ(s.filename, c.expected.filename);
        EXPECT_TRUE(single_runs.empty());
        EXPECT_EQ(result.text.out.substr(0, 10), "EEPROM is ");
    }
    EXPECT_EQ(run({"--list"}).status, 0);
    EXPECT_EQ(lists, 1);
    EXPECT_TRUE(served.empty());
}

// Refused before anything is printed and before any procedure runs. Where a word is no board
// word in its place, the line is refused as it was before these words existed.
TEST(BoardWords, RefusedLinesSayWhy) {
    const std::string usage_start = "\nUsage: \n";
    const struct {
        std::vector<std::string> words;
        std::string out;
        bool usage;
    } cases[] = {
        {{"-d", "1-1", "-d", "1-2", "-t", "24LC02", "-r", "o.hex"}, "Error: Conflicting options\n", false},
        {{"--all", "--each", "-t", "24LC02", "-r", "o.hex"}, "Error: Conflicting options\n", false},
        {{"-d", "1-1", "--all", "-t", "24LC02", "-r", "o.hex"}, "Error: Conflicting options\n", false},
        {{"--each", "--count", "1", "--count", "2", "-t", "24LC02", "-r", "o.hex"},
         "Error: Conflicting options\n",
         false},
        {{"--all", "--count", "2", "-t", "24LC02", "-r", "o.hex"},
         "Error: --count goes with --each\n",
         false},
        {{"--each", "--count", "0", "-t", "24LC02", "-r", "o.hex"},
         "Error: Illegal count '0': want a number of boards from 1\n",
         false},
        {{"--each", "--count", "x1", "-t", "24LC02", "-r", "o.hex"},
         "Error: Illegal count 'x1': want a number of boards from 1\n",
         false},
        {{"-d", "bus1", "-t", "24LC02", "-r", "o.hex"},
         "Error: Unknown board 'bus1'\nHint: -d takes a port path (1-4.2), BUS:ADDR in decimal (1:5) or "
         "VID:PID in "
         "hex (04B4:8613)\n",
         false},
        {{"-d", "1-1", "-r", "o.hex", "x"}, "Error: Wrong number of arguments\n", true},
        {{"-d", "1-1"}, "Error: Wrong number of arguments\n", true},
        {{"--all"}, "Error: Wrong number of arguments\n", true},
        {{"-d"}, "Error: Illegal arguments '-d'\n", true},
        {{"--list", "--all"}, "Error: Illegal arguments '--list'\n", true},
        {{"-t", "24LC02", "-r", "o.hex", "--all"}, "Error: Wrong number of arguments\n", true},
        {{"-t", "24LC02", "-d", "1-1"}, "Error: Illegal arguments '-d'\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const Outcome result = run(c.words);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.text.out, c.out);
        EXPECT_EQ(result.text.err.substr(0, c.usage ? usage_start.size() : std::string::npos),
                  c.usage ? usage_start : "");
        EXPECT_TRUE(served.empty());
        EXPECT_EQ(lists, 0);
        EXPECT_TRUE(single_runs.empty());
    }
}

}  // namespace
