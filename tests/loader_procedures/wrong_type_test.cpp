// vantrel finds the part on the board, with our firmware on the emulated 8051: no wrong type
// destroys what the part holds, and none is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fx2/eeprom_types.h"
#include "pipe_run.h"
#include "procedures/part_finder.h"

namespace board_test {
namespace {

const char* const PARTS[] = {"24LC01", "24LC02", "24LC04", "24LC64", "24LC128"};

const EepromTypes& row(const std::string& name) {
    return *getEepromType(name);
}

// Which parts of the table a board's part reads as, as the finder must tell them: the part
// itself; a blank part of the small width whose pins are ignored mirrors nothing at any size, one
// that decodes its pins leaves the addresses past its last block unanswered; a blank large part
// any of its width.
std::vector<std::string> fitting(const EepromTypes& part, bool decoded, bool blank) {
    std::vector<std::string> names;
    const uint32_t bound = decoded ? std::max<uint32_t>(part.size, 256) : 0;
    for (const EepromTypes& row : eepromTypes) {
        if (row.eepromAccessType != part.eepromAccessType) continue;
        const bool fits = !blank ? row.size == part.size : bound == 0 || row.size <= bound;
        if (fits) names.push_back(row.name);
    }
    std::ranges::stable_sort(names, {}, [](const std::string& name) { return getEepromType(name)->size; });
    return names;
}

bool among(const std::vector<std::string>& names, const std::string& name) {
    return std::ranges::find(names, name) != names.end();
}

// Every part on the board (pins ignored and decoded, blank and filled) with every -t or none,
// for -r, -v and -p. Through our firmware, which identifies itself, a type that the part rules
// out stops the run before anything is saved or written, naming the part and the types that fit.
// A firmware that does not identify itself gets, with -t, the requests it always got: the read
// through the type, which stops programming of a part smaller than the type (its read repeats,
// or nothing answers past it) before the backup; a type of the other width ends in the
// firmware's stall. Either way a run without -t serves the part found and says so; nothing else
// changes the part unless programming was right, and every backup restores it.
class PartFinding : public testing::TestWithParam<Firmware> {};

TEST_P(PartFinding, EveryPartWithEveryTypeOrNone) {
    const bool identifies = GetParam() == Firmware::Own;
    for (const char* part_name : PARTS) {
        const EepromTypes& part = row(part_name);
        const bool small = part.eepromAccessType == EepromRequest_Small;
        for (const char* pins : {"ignored", "decoded"}) {
            if (!small && std::string(pins) == "decoded") continue;
            for (const bool blank : {false, true}) {
                const std::vector<std::string> fits = fitting(part, std::string(pins) == "decoded", blank);
                for (const std::string type_name : {"", "24LC01", "24LC02", "24LC04", "24LC64", "24LC128"}) {
                    for (const std::string action : {"-r", "-v", "-p"}) {
                        SCOPED_TRACE(std::string(part_name) + " (" + pins + (blank ? ", blank" : ", filled") +
                                     ") " + (type_name.empty() ? "without -t" : "as " + type_name) + " " +
                                     action);
                        PipeRun run(GetParam());
                        const Bytes old_contents = blank ? Bytes(part.size, 0xFF) : pattern(part.size, 1);
                        const Bytes image = pattern(part.size, 2);
                        run.setEeprom(old_contents);
                        run.work.write("new.hex", toIntelHex(action == "-v" ? old_contents : image));
                        auto options = run.boardOptions(part_name);
                        if (small) options.insert(options.end(), {"--eeprom-address-pins", pins});
                        std::vector<std::string> args{action, "new.hex"};
                        if (!type_name.empty()) args.insert(args.begin(), {"-t", type_name});

                        const auto result = run.run(options, args);

                        const bool same_width =
                            type_name.empty() || row(type_name).eepromAccessType == part.eepromAccessType;
                        if (!identifies && !type_name.empty() && (!same_width || action != "-p")) {
                            // The read through the type alone; the other width stalls.
                            if (!same_width) {
                                EXPECT_EQ(result.exit_status, 5) << result.out;
                            } else if (action == "-r") {
                                EXPECT_EQ(result.exit_status, 0) << result.out;
                            }
                            EXPECT_FALSE(logHas(result.log, requestPrefix(0x40, part.eepromAccessType)));
                            EXPECT_EQ(run.eeprom(), old_contents);
                            continue;
                        }
                        const bool refused = !type_name.empty() && !among(fits, type_name) &&
                                             (identifies || row(type_name).size > part.size);
                        // Without -t a blank part is programmed only where no size can go wrong.
                        const bool unsized = type_name.empty() && action == "-p" && blank && part.size > 128;
                        if (refused) {
                            EXPECT_NE(result.out.find("Error: EEPROM reads as "), std::string::npos)
                                << result.out;
                            EXPECT_NE(result.out.find("give -t " + fits.front()), std::string::npos);
                            EXPECT_EQ(result.exit_status, 1);
                        } else if (unsized) {
                            EXPECT_NE(result.out.find("Error: EEPROM size cannot be told: give -t"),
                                      std::string::npos)
                                << result.out;
                            EXPECT_EQ(result.exit_status, 1);
                        }
                        if (refused || unsized) {
                            EXPECT_FALSE(logHas(result.log, requestPrefix(0x40, part.eepromAccessType)));
                            EXPECT_FALSE(run.work.exists("saved_eeprom_image.hex"));
                            EXPECT_EQ(run.eeprom(), old_contents);
                            continue;
                        }
                        if (type_name.empty()) {
                            const std::string found = "EEPROM found: " + fits.front();
                            EXPECT_NE(result.out.find(found), std::string::npos) << result.out;
                        }
                        const EepromTypes& used =
                            type_name.empty() ? (action == "-p" ? row(fits.front()) : row(fits.back()))
                                              : row(type_name);
                        if (action != "-p") {
                            // A read through a larger type that fits a blank part reads it again.
                            EXPECT_EQ(result.exit_status, 0) << result.out;
                            EXPECT_EQ(run.eeprom(), old_contents);
                            continue;
                        }
                        // A blank part given a larger type takes only the blocks that differ from
                        // its blank read, the image's own, and holds the image; the read-back finds
                        // them again where the padding should be. One given a smaller type does not
                        // take the image at all.
                        const bool right = used.size == part.size;
                        EXPECT_EQ(result.exit_status, right                   ? 0
                                                      : used.size > part.size ? 6
                                                                              : 3)
                            << result.out;
                        EXPECT_EQ(run.eeprom(), used.size >= part.size ? image : old_contents);
                        // A backup through a type smaller than the part holds what that type reads,
                        // and restores through it.
                        const auto restore =
                            run.run(options, {"-t", used.size < part.size ? used.name : part_name, "-p",
                                              "saved_eeprom_image.hex"});
                        EXPECT_EQ(restore.exit_status, 0) << restore.out;
                        EXPECT_EQ(run.eeprom(), old_contents);
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Firmwares, PartFinding,
                         testing::Values(Firmware::Own, Firmware::OwnWithoutIdentify));

// Without EEPROM: with a type, the read check's line stays as it was, with the advice after it;
// without one, the run says so. Nothing is saved or written.
TEST(PartFindingWithoutEeprom, TheRunSaysHowABoardIsRecovered) {
    for (const std::string type_name : {"", "24LC02", "24LC128"}) {
        for (const std::string action : {"-r", "-v", "-p"}) {
            SCOPED_TRACE(type_name + " " + action);
            PipeRun run;
            run.work.write("new.hex", toIntelHex(pattern(128, 4)));
            std::vector<std::string> args{action, "new.hex"};
            if (!type_name.empty()) args.insert(args.begin(), {"-t", type_name});

            const auto result = run.run({"--no-eeprom"}, args);

            const std::string reason = "Failed EEPROM read. Wrong image size type?";
            const std::string error = type_name.empty()
                                          ? "Error: No EEPROM found\n"
                                          : (action == "-r" ? reason : "") + "Error: " + reason + "\n";
            EXPECT_TRUE(result.out.ends_with(error + NO_EEPROM_ADVICE + "\n")) << result.out;
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_FALSE(logHas(result.log, requestPrefix(0x40, EepromRequest_Small)));
            EXPECT_FALSE(logHas(result.log, requestPrefix(0x40, EepromRequest_Large)));
            EXPECT_FALSE(run.work.exists("saved_eeprom_image.hex"));
        }
    }
}

}  // namespace
}  // namespace board_test
