// The udev rule: its text for a small table, and the rule file of the build against vantrel's
// own table of boards.
#include "udev_rules.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "fx2/usb_ids.h"
#include "temp_dir.h"

namespace {

// sysfs spells ids in lower case and udev compares text, so upper-case digits would never match;
// the table ends at the first row with vid 0, whatever follows.
TEST(UdevRules, OneRuleABoardWithTheIdsAsSysfsSpellsThem) {
    const UsbId table[] = {
        {0x2A0E, 0x00AB, "Board A"},
        {0x04B4, 0x8613, "Board B"},
        {0x0000, 0x1234, nullptr},
        {0x1111, 0x2222, "after the end"},
    };
    EXPECT_EQ(udevRules(table),
              "# Gives the user logged in at the local seat access to the FX2 boards that vantrel\n"
              "# supports, so that it runs without root. Generated from vantrel's table of boards.\n"
              "\n"
              "# Board A\n"
              "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"2a0e\", "
              "ATTR{idProduct}==\"00ab\", TAG+=\"uaccess\"\n"
              "\n"
              "# Board B\n"
              "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"04b4\", "
              "ATTR{idProduct}==\"8613\", TAG+=\"uaccess\"\n");
}

TEST(UdevRules, BuiltRuleFileCoversExactlyVantrelsBoards) {
    std::set<std::pair<unsigned, unsigned>> table;
    for (const UsbId* row = usbIds; row->vid != 0; row++) {
        table.insert({row->vid, row->pid});
    }
    ASSERT_EQ(table.size(), 10u);

    std::set<std::pair<unsigned, unsigned>> ruled;
    const std::regex rule(
        R"re(SUBSYSTEM=="usb", ENV\{DEVTYPE\}=="usb_device", ATTR\{idVendor\}=="([0-9a-f]{4})", )re"
        R"re(ATTR\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess")re");
    std::istringstream file(test_support::readFile(UDEV_RULE_FILE));
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line.starts_with('#')) continue;
        std::smatch ids;
        ASSERT_TRUE(std::regex_match(line, ids, rule)) << line;
        ruled.insert({std::stoul(ids[1], nullptr, 16), std::stoul(ids[2], nullptr, 16)});
    }
    EXPECT_EQ(ruled, table);
}

}  // namespace
