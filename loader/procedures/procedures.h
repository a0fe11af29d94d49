#pragma once

#include <optional>
#include <string>

#include "boot/boot_words.h"
#include "fx2/control_pipe.h"
#include "fx2/eeprom_types.h"
#include "fx2/firmware_identity.h"
#include "fx2/progress_sink.h"
#include "procedures/run_context.h"

// The backup that a programming run of the one board of the table saves first.
extern const char* const SAVED_EEPROM_IMAGE_FILENAME;

// What the words besides the action ask of it.
struct ActionOptions {
    // -q: no hex dumps; every other line stays.
    bool quiet = false;
    // --force: program an image that would leave a board that does not boot.
    bool force = false;
    // --ids (with --config): the new contents are the EEPROM's own with these ids, or with --c2
    // a C2 image of the firmware named as the action's file.
    std::optional<IdsChange> ids;
    bool c2 = false;
    // --i2c 100|400: the I2C clock that our firmware runs the EEPROM's bus at; none: the board's
    // own choice. A firmware that does not identify itself cannot be told, and the run stops.
    std::optional<I2cClock> i2c;
};

// The actions of vantrel on a board that is open, from the start of the access firmware on. Each
// finds the part first (part_finder.h): with a type given (-t), one that the finding rules out
// ends the run before anything is saved or written; without one, the part found is served. Each
// writes to the run's console, asks its stop check between transfers, and reports every failure
// by throwing VantrelError. Read, program and verify show what boot image the EEPROM holds.
void readEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress,
                const std::optional<EepromTypes>& given, const std::string& filename,
                const ActionOptions& options = {});
// Saves the EEPROM's old contents as `backup_filename` before anything is written. The new
// contents come from the file `new_load_filename`, from the old ones with new ids (options.ids),
// or from a firmware file made a C2 image (options.c2). An image that would not boot as it says
// is refused before the backup, unless options.force.
void writeEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress,
                 const std::optional<EepromTypes>& given, const std::string& new_load_filename,
                 const std::string& backup_filename, const ActionOptions& options = {});
void verifyEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress,
                  const std::optional<EepromTypes>& given, const std::string& new_load_filename,
                  const ActionOptions& options = {});
// Loads the firmware in the Intel HEX file `filename` into RAM, checks it by reading it back and
// starts it; the EEPROM is not touched.
void runFirmware(ControlPipe& pipe, RunContext& run, ProgressSink& progress, const std::string& filename);
