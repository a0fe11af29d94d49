// The manual pages against the programs they describe: every option that a program's usage text
// names is in its page, and vantrel's page lists exactly the boards of its table.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "error/exit_status.h"
#include "fx2/eeprom_types.h"
#include "fx2/usb_ids.h"
#include "process.h"
#include "temp_dir.h"

namespace {

std::string manPage(const std::string& program) {
    return test_support::readFile(std::string(MAN_DIR) + "/" + program + ".1");
}

// Option words as a usage text shows them: "-t", "-fh" of "-fh=XX", "--eeprom-type".
std::set<std::string> optionsIn(const std::string& usage) {
    std::set<std::string> options;
    const std::regex option(R"((?:^|[\s\[|])(--?[a-z][a-z0-9-]*))");
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option); it != std::sregex_iterator();
         ++it) {
        options.insert((*it)[1]);
    }
    return options;
}

// A minus sign in roff source is written "\-".
std::string asRoff(const std::string& option) {
    std::string text;
    for (char c : option) {
        text += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return text;
}

TEST(ManPages, DescribeEveryOptionOfTheUsageText) {
    const struct {
        const char* program;
        const char* path;
        size_t least_options;
    } programs[] = {{"vantrel", VANTREL_PATH, 4}, {"hexconv", HEXCONV_PATH, 6}, {"fx2sim", FX2SIM_PATH, 12}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.program);
        test_support::TempDir dir;
        const auto usage =
            test_support::runProcess({p.path, "--help"}, {.cwd = dir.path(), .env = {}, .stdin_data = {}});
        const std::set<std::string> options = optionsIn(usage.out);
        EXPECT_GE(options.size(), p.least_options) << usage.out;
        const std::string page = manPage(p.program);
        for (const std::string& option : options) {
            EXPECT_NE(page.find(asRoff(option)), std::string::npos) << option << " is not in the man page";
        }
    }
}

// The part table is the truth; the usage text, vantrel's page and README copy it. The usage text
// names the first six parts (it is fixed); --help names the others on a line after it.
TEST(ManPages, VantrelsUsagePageAndReadmeListThePartsOfItsTable) {
    std::string names;
    std::string more;
    std::vector<std::string> rows;
    for (const EepromTypes& type : eepromTypes) {
        std::string& list = rows.size() < USAGE_TEXT_EEPROM_TYPES ? names : more;
        list += (list.empty() ? "" : ", ") + std::string(type.name);
        char row[128];
        std::snprintf(row, sizeof row, "%s\t%u\t%s address byte%s (request 0x%02X)", type.name,
                      static_cast<unsigned>(type.size),
                      type.eepromAccessType == EepromRequest_Small ? "one" : "two",
                      type.eepromAccessType == EepromRequest_Small ? "" : "s",
                      static_cast<unsigned>(type.eepromAccessType));
        rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 11u);
    const std::string type_line = "    eeprom_type = " + names + "\n";
    const std::string more_line = "More EEPROM types:\n    " + more + "\n";

    test_support::TempDir dir;
    const auto usage =
        test_support::runProcess({VANTREL_PATH, "--help"}, {.cwd = dir.path(), .env = {}, .stdin_data = {}});
    EXPECT_NE(usage.out.find(type_line), std::string::npos) << usage.out;
    EXPECT_NE(usage.out.find(more_line), std::string::npos) << usage.out;
    const std::string readme = test_support::readFile(README_PATH);
    EXPECT_NE(readme.find("\neeprom_type = " + names + "\n"), std::string::npos);
    EXPECT_NE(readme.find("\nmore eeprom types: " + more + "\n"), std::string::npos);

    std::vector<std::string> listed;
    std::istringstream page(manPage("vantrel"));
    const std::regex part_row(R"([0-9A-Z]+\t[0-9]+\t.*)");
    for (std::string line; std::getline(page, line);) {
        if (std::regex_match(line, part_row)) listed.push_back(line);
    }
    EXPECT_EQ(listed, rows);
}

TEST(ManPages, VantrelListsTheBoardsOfItsTable) {
    std::vector<std::string> table;
    for (const UsbId* row = usbIds; row->vid != 0; row++) {
        char line[128];
        std::snprintf(line, sizeof line, "%04X:%04X\t%s", row->vid, row->pid, row->description);
        table.push_back(line);
    }
    ASSERT_EQ(table.size(), 10u);

    std::vector<std::string> listed;
    std::istringstream page(manPage("vantrel"));
    const std::regex board_row(R"([0-9A-F]{4}:[0-9A-F]{4}\t.*)");
    for (std::string line; std::getline(page, line);) {
        if (std::regex_match(line, board_row)) listed.push_back(line);
    }
    EXPECT_EQ(listed, table);
}

// The exit statuses that the program gives, one per kind of error, are those that the man page's
// EXIT STATUS and the README's table list, no more and no fewer; the whole-program tests hold
// the real program to the numbers.
TEST(ManPages, VantrelsExitStatusesAreTheDocumentedOnes) {
    std::set<int> given{EXIT_DONE};
    for (ErrorKind kind : {ErrorKind::Other, ErrorKind::CommandLine, ErrorKind::File, ErrorKind::NoBoard,
                           ErrorKind::Usb, ErrorKind::Differs, ErrorKind::Stopped}) {
        given.insert(exitStatus(kind));
    }
    EXPECT_EQ(given.size(), 8u) << "each kind has a status of its own";

    const std::string page = manPage("vantrel");
    const size_t section = page.find(".SH EXIT STATUS\n");
    ASSERT_NE(section, std::string::npos);
    const std::string exit_status = page.substr(section, page.find(".SH ", section + 1) - section);
    std::set<int> in_page;
    const std::regex page_row(R"(\.TP\n\.B ([0-9]+)\n)");
    for (auto it = std::sregex_iterator(exit_status.begin(), exit_status.end(), page_row);
         it != std::sregex_iterator(); ++it) {
        in_page.insert(std::stoi((*it)[1]));
    }
    EXPECT_EQ(in_page, given);

    const std::string readme = test_support::readFile(README_PATH);
    std::set<int> in_readme{EXIT_DONE};
    const std::regex readme_row(R"(\n\| ([0-9]+) \| [^|\n]+ \|)");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), readme_row);
         it != std::sregex_iterator(); ++it) {
        in_readme.insert(std::stoi((*it)[1]));
    }
    EXPECT_EQ(in_readme, given);
}

}  // namespace
