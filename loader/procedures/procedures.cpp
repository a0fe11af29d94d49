#include "procedures/procedures.h"

#include <exception>
#include <span>

#include "error/vantrel_error.h"
#include "fx2/fx2_protocol.h"
#include "image/hex_image.h"
#include "image/hex_input_file.h"
#include "procedures/access_firmware.h"
#include "procedures/backup_file.h"
#include "procedures/failure_outcome_pipe.h"
#include "procedures/smaller_part.h"

const char* const SAVED_EEPROM_IMAGE_FILENAME = "saved_eeprom_image.hex";

namespace {

const char* const failed_read_message = "Failed EEPROM read. Wrong image size type?";

// Firmware that does not serve the request for this address width answers with 0xCD bytes.
bool isFailedRead(HexImage& eeprom_image) {
    return eeprom_image[0] == 0xCD && eeprom_image[1] == 0xCD;
}

void readWholeEeprom(ControlPipe& pipe, ProgressSink& progress, HexImage& eeprom_image,
                     const EepromTypes& eepromType) {
    eeprom_image.setSize(eepromType.size);
    uploadEepromFromTarget(pipe, {eeprom_image.toArray(), eeprom_image.getSize()},
                           eepromType.eepromAccessType, progress);
}

// What every procedure does first on the open board: start the EEPROM access firmware and read
// the whole part, refusing a read of the wrong address width. `echo_failed_read` also prints the
// reason bare, so that the error line continues it.
void startFirmwareAndReadEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress,
                                HexImage& eeprom_image, const EepromTypes& eepromType,
                                bool echo_failed_read) {
    startAccessFirmware(pipe, run, progress);
    readWholeEeprom(pipe, progress, eeprom_image, eepromType);
    if (isFailedRead(eeprom_image)) {
        if (echo_failed_read) {
            run.console().write(failed_read_message);
        }
        throw VantrelError("%s", failed_read_message);
    }
}

// A file shorter than the part is completed with the fill byte 0xFF. One that a read through a
// larger type saved holds the part twice or more: the repeat is left out.
void loadFullSizeImage(HexImage& image, const HexInputFile& file, const EepromTypes& eepromType,
                       Console& console) {
    image.loadHexFile(file, HexImage::PastEnd_RepeatDropped);
    image.setSize(eepromType.size);
    if (image.repeatDropped()) {
        console.print("Data past the first %u bytes of '%s' repeats them and is left out\n", eepromType.size,
                      file.name());
    }
}

}  // namespace

void readEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress, EepromTypes eepromType,
                const std::string& filename) {
    HexImage eeprom_image(eepromType.size, 0xFF);
    startFirmwareAndReadEeprom(pipe, run, progress, eeprom_image, eepromType, true);

    eeprom_image.saveHexFile(filename.c_str(), run.folder());
    run.console().print("Original EEPROM contents (%d bytes) (saved to %s) :\n",
                        static_cast<int>(eeprom_image.getSize()), filename.c_str());
    eeprom_image.print(run.console());
}

void writeEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress, EepromTypes eepromType,
                 const std::string& new_load_filename, const std::string& backup_filename) {
    const char* const old_save_filename = backup_filename.c_str();
    HexImage original_eeprom_image(eepromType.size, 0xFF);
    startFirmwareAndReadEeprom(pipe, run, progress, original_eeprom_image, eepromType, false);
    // Opened before the backup is saved, as it may be the backup itself: restoring from it
    // programs what it held before this run.
    const HexInputFile new_load_file(new_load_filename.c_str(), run.folder());

    // Read ahead only for the refusals that must come before the backup; any other fault of the
    // file is reported after the backup and its dump, so that the user has seen the old contents
    // and knows where they are kept when the run ends on the file.
    HexImage new_eeprom_image(eepromType.size, 0xFF);
    std::exception_ptr load_failure;
    try {
        loadFullSizeImage(new_eeprom_image, new_load_file, eepromType, run.console());
    } catch (...) {
        load_failure = std::current_exception();
    }
    // A part smaller than the type would take the image's later bytes over its own.
    refuseSmallerPart({original_eeprom_image.toArray(), original_eeprom_image.getSize()},
                      load_failure
                          ? std::span<const uint8_t>{}
                          : std::span<const uint8_t>{new_eeprom_image.toArray(), new_eeprom_image.getSize()},
                      eepromType);
    if (!load_failure && isFailedRead(new_eeprom_image)) {
        VantrelError error("Image '%s' starts with 0xCD 0xCD", new_load_filename.c_str());
        error.setAdvice(
            "Hint: no FX2 boot image starts so (the boot loader takes only C0 or C2), and vantrel would take "
            "every later read of it for a failed one");
        throw error;
    }

    // The backup is on disk before the user's file is reported on, so nothing is programmed
    // without a copy of the old contents; an earlier backup with other contents is kept too.
    const std::string earlier_backup = saveBackup(original_eeprom_image, old_save_filename, run.folder());
    try {
        if (!earlier_backup.empty()) {
            run.console().print("Earlier backup kept as %s\n", earlier_backup.c_str());
        }
        run.console().print("Original EEPROM contents (%d bytes) (saved to %s) :\n",
                            static_cast<int>(original_eeprom_image.getSize()), old_save_filename);
        original_eeprom_image.print(run.console());

        if (load_failure) {
            std::rethrow_exception(load_failure);
        }
        if (new_eeprom_image.compare(original_eeprom_image) == 0) {
            run.console().print("Current EEPROM contents same as new image - programming skipped");
            return;
        }

        // The last moment to stop with the EEPROM untouched. From the first block on, a stop lets
        // the block in flight finish and names the file that holds the old contents; a failed
        // transfer says the same after its own error line.
        run.stopIfAsked();
        const std::string partly_written =
            std::string("EEPROM partly written, old contents in ") + old_save_filename;
        run.setStopOutcome(partly_written);
        FailureOutcomePipe programming_pipe(pipe, partly_written);
        downloadEepromToTarget(programming_pipe, {new_eeprom_image.toArray(), new_eeprom_image.getSize()},
                               eepromType.eepromAccessType, progress);

        const std::string not_verified =
            std::string("EEPROM programmed but not verified, old contents in ") + old_save_filename;
        run.setStopOutcome(not_verified);
        FailureOutcomePipe read_back_pipe(pipe, not_verified);
        HexImage verify_eeprom_image(eepromType.size, 0xFF);
        readWholeEeprom(read_back_pipe, progress, verify_eeprom_image, eepromType);
        if (verify_eeprom_image.compare(new_eeprom_image) != 0) {
            run.console().writeError("EEPROM Verify failed\n");
            throw VantrelError(ErrorKind::Differs, "EEPROM Verify failed");
        }

        run.console().print("New EEPROM contents (%d bytes) (loaded from %s) :\n",
                            static_cast<int>(new_eeprom_image.getSize()), new_load_filename.c_str());
        new_eeprom_image.print(run.console());
        run.console().print("Completed Programming\n");
    } catch (VantrelError& error) {
        // Whoever reports the failure can tell the user where the old contents are.
        error.setSavedBackup(old_save_filename);
        throw;
    }
}

void verifyEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress, EepromTypes eepromType,
                  const std::string& new_load_filename) {
    HexImage original_eeprom_image(eepromType.size, 0xFF);
    startFirmwareAndReadEeprom(pipe, run, progress, original_eeprom_image, eepromType, false);

    run.console().print("EEPROM contents (%d bytes) :\n", static_cast<int>(original_eeprom_image.getSize()));
    original_eeprom_image.print(run.console());

    HexImage verify_eeprom_image(eepromType.size, 0xFF);
    loadFullSizeImage(verify_eeprom_image, HexInputFile(new_load_filename.c_str(), run.folder()), eepromType,
                      run.console());

    if (verify_eeprom_image.compare(original_eeprom_image) == 0) {
        run.console().print("Current EEPROM contents same as new image - verified OK\n");
    } else {
        throw VantrelError(ErrorKind::Differs, "Verify failed");
    }
}
