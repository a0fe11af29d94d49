// vantrel --list against simulated buses: the boards vantrel could serve, where they sit, and
// whether this user may open them, without a request to any of them.
#include <gtest/gtest.h>

#include "several_boards.h"

namespace board_test {
namespace {

const std::string NO_ACCESS_END =
    ": install the udev rule 70-fx2-eeprom-tools.rules (see 'man vantrel') and replug the board, or run as "
    "root";

TEST(BoardList, ShowsTheBoardsThatCanBeServedAndSendsNothing) {
    const struct {
        const char* name;
        std::vector<std::string> sim_options;
        std::string out;
    } cases[] = {
        {"no board, only a device of another kind", {"--board", "1D50:608C"}, "No boards found\n"},
        {"one board",
         {"--board", "0925:3881"},
         "1-1        bus 001 address 002  0925:3881  Saleae Logic Analyser        may open\n"},
        // The hubs come first on their buses (address 2); the list goes by port, and an
        // FX1 at its default ids is served though the table does not name it.
        {"several, behind hubs, one out of the table, one other device",
         {"--board", "2A0E:0021", "--port", "2-3.1", "--board", "04B4:6473", "--port", "1-2", "--board",
          "1D50:608C", "--port", "1-1", "--board", "04B4:8613", "--port", "1-4.2"},
         "1-2        bus 001 address 003  04B4:6473  not in the table             may open\n"
         "1-4.2      bus 001 address 005  04B4:8613  Cypress evaluation board     may open\n"
         "2-3.1      bus 002 address 003  2A0E:0021  DSLogic Basic                may open\n"},
        {"one this user may not open",
         {"--board", "04B4:8613", "--board", "2A0E:0029", "--fail-open", "EACCES"},
         "1-1        bus 001 address 002  04B4:8613  Cypress evaluation board     may open\n"
         "1-2        bus 001 address 003  2A0E:0029  DSLogic U2Basic              no access to "
         "/dev/bus/usb/001/003" +
             NO_ACCESS_END + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRun run;
        const auto result = run.run(c.sim_options, {"--list"});
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.log.empty()) << "a list sends no request";
        EXPECT_EQ(run.work.names(), std::vector<std::string>{"Vend_Ax.hex"});
    }
}

}  // namespace
}  // namespace board_test
