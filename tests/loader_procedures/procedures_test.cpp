#include "procedures/procedures.h"

#include <gtest/gtest.h>

#include "fx2/eeprom_types.h"
#include "pipe_run.h"
#include "procedure_run.h"

namespace {

// Our firmware on the emulated FX2, reached without USB: read, program and verify one part.
TEST(ProceduresInProcess, ReadProgramVerifyOnTheEmulatedBoard) {
    ProcedureRun run(boardOf("24LC02"));
    const EepromTypes type = *getEepromType("24LC02");

    const auto read = run.run([&](ControlPipe& pipe, RunContext& context, ProgressSink& progress) {
        readEeprom(pipe, context, progress, type, "out.hex");
    });
    EXPECT_EQ(read.error, "");
    EXPECT_NE(
        read.out.find("Firmware download OK\nOriginal EEPROM contents (256 bytes) (saved to out.hex) :\n"),
        std::string::npos)
        << read.out;

    run.work.write("new.hex", ":0400000001020304F2\n:00000001FF\n");
    const auto program = run.run([&](ControlPipe& pipe, RunContext& context, ProgressSink& progress) {
        writeEeprom(pipe, context, progress, type, "new.hex", SAVED_EEPROM_IMAGE_FILENAME);
    });
    EXPECT_EQ(program.error, "");
    // Only block 0 differs: one mark.
    EXPECT_NE(program.out.find("Programming\n.\n"), std::string::npos) << program.out;
    const auto eeprom = run.pipe.board().eepromBytes();
    EXPECT_EQ((std::vector<uint8_t>(eeprom.begin(), eeprom.begin() + 5)),
              (std::vector<uint8_t>{1, 2, 3, 4, 0xFF}));

    const auto verify = run.run([&](ControlPipe& pipe, RunContext& context, ProgressSink& progress) {
        verifyEeprom(pipe, context, progress, type, "new.hex");
    });
    EXPECT_EQ(verify.error, "");
    EXPECT_NE(verify.out.find("Current EEPROM contents same as new image - verified OK\n"),
              std::string::npos);
}

}  // namespace

namespace board_test {
namespace {

// The in-process runner runs the program's own command line and board service, the words that
// choose boards included: the list of the one board on its bus, with no request sent.
TEST(PipeRunService, ListsTheBoardOnItsBusAndServesItByItsPortPath) {
    PipeRun run;
    run.setEeprom(pattern(256, 7));
    const auto list = run.run(run.boardOptions("24LC02"), {"--list"});
    EXPECT_EQ(list.exit_status, 0);
    EXPECT_EQ(list.out, "1-1        bus 001 address 002  04B4:8613  Cypress evaluation board     may open\n");
    EXPECT_TRUE(list.log.empty());

    const auto read = run.run(run.boardOptions("24LC02"), {"-d", "1-1", "-t", "24LC02", "-r", "out.hex"});
    EXPECT_EQ(read.exit_status, 0) << read.out;
    EXPECT_EQ(run.work.read("out.hex"), asSavedText(toIntelHex(pattern(256, 7))));
}

}  // namespace
}  // namespace board_test
