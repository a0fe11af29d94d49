#include "procedures/procedures.h"

#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <vector>

#include "boot/new_boot_image.h"
#include "boot_image.h"
#include "error/vantrel_error.h"
#include "fx2/fx2_protocol.h"
#include "fx2/requests.h"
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
// larger type saved holds the part twice or more: the repeat is left out. False when the file
// gave no byte at all.
bool loadFullSizeImage(HexImage& image, HexInputFile& file, const EepromTypes& eepromType, Console& console) {
    image.loadHexFile(file, HexImage::PastEnd_RepeatDropped);
    const bool has_data = image.getSize() != 0;
    image.setSize(eepromType.size);
    if (image.repeatDropped()) {
        console.print("Data past the first %u bytes of '%s' repeats them and is left out\n", eepromType.size,
                      file.name());
    }
    return has_data;
}

// A file without a byte (an end record alone, as an empty build leaves) would program the whole
// part with the fill byte: an erase that nobody asked for.
VantrelError imageWithoutData(const std::string& filename) {
    VantrelError error(ErrorKind::File, "No data in hex file '%s'", filename.c_str());
    error.setAdvice(
        "Hint: an image of nothing would erase the EEPROM; to erase it, give a file of 0xFF bytes");
    return error;
}

std::span<const uint8_t> bytesOf(const HexImage& image) {
    return {image.toArray(), image.getSize()};
}

void fill(HexImage& image, const std::vector<uint8_t>& contents) {
    image.setSize(static_cast<uint32_t>(contents.size()));
    std::memcpy(image.toArray(), contents.data(), contents.size());
}

// The dump of an image, which -q leaves out.
void printDump(const HexImage& image, Console& console, const ActionOptions& options) {
    if (!options.quiet) {
        image.print(console);
    }
}

void printBootImage(const HexImage& image, Console& console, const char* label) {
    for (const std::string& line : fx2boot::summaryLines(fx2boot::decodeBootImage(bytesOf(image)), label)) {
        console.print("%s\n", line.c_str());
    }
}

// Contents that the boot loader would not take, or that would not start, leave a board that no
// longer enumerates until its EEPROM is taken off the bus: refused before anything is saved or
// written, unless the user insists. `what` names them for the error line.
void refuseUnbootable(const HexImage& image, const std::string& what, const ActionOptions& options) {
    const fx2boot::BootImage boot = fx2boot::decodeBootImage(bytesOf(image));
    if (boot.bootable() || options.force) {
        return;
    }
    VantrelError error("%s would leave a board that does not boot", what.c_str());
    error.setAdvice("Hint: " + boot.problem + "; --force programs it anyway");
    throw error;
}

}  // namespace

void readEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress, EepromTypes eepromType,
                const std::string& filename, const ActionOptions& options) {
    HexImage eeprom_image(eepromType.size, 0xFF);
    startFirmwareAndReadEeprom(pipe, run, progress, eeprom_image, eepromType, true);

    eeprom_image.saveHexFile(filename.c_str(), run.folder());
    run.console().print("Original EEPROM contents (%d bytes) (saved to %s) :\n",
                        static_cast<int>(eeprom_image.getSize()), filename.c_str());
    printDump(eeprom_image, run.console(), options);
    printBootImage(eeprom_image, run.console(), "Boot image");
}

void writeEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress, EepromTypes eepromType,
                 const std::string& new_load_filename, const std::string& backup_filename,
                 const ActionOptions& options) {
    const char* const old_save_filename = backup_filename.c_str();
    HexImage original_eeprom_image(eepromType.size, 0xFF);
    startFirmwareAndReadEeprom(pipe, run, progress, original_eeprom_image, eepromType, false);
    // Opened before the backup is saved, as it may be the backup itself: restoring from it
    // programs what it held before this run.
    const bool from_file = !options.ids;
    std::optional<HexInputFile> new_load_file;
    if (from_file) {
        new_load_file.emplace(new_load_filename.c_str(), run.folder());
    }
    const std::string what = options.c2  ? "The C2 image of '" + new_load_filename + "'"
                             : from_file ? "Image '" + new_load_filename + "'"
                                         : std::string("The boot record with the new ids");
    const std::string source = from_file || options.c2 ? "loaded from " + new_load_filename
                                                       : std::string("the old ones with new ids");

    // Read ahead only for the refusals that must come before the backup; any other fault of the
    // file is reported after the backup and its dump, so that the user has seen the old contents
    // and knows where they are kept when the run ends on the file.
    HexImage new_eeprom_image(eepromType.size, 0xFF);
    std::exception_ptr load_failure;
    bool has_data = true;
    try {
        if (options.c2) {
            fill(new_eeprom_image, c2ContentsFromFirmware(new_load_filename.c_str(), run.folder(),
                                                          *options.ids, eepromType.size));
        } else if (options.ids) {
            fill(new_eeprom_image, contentsWithIds(bytesOf(original_eeprom_image), *options.ids));
        } else {
            has_data = loadFullSizeImage(new_eeprom_image, *new_load_file, eepromType, run.console());
        }
    } catch (...) {
        load_failure = std::current_exception();
    }
    if (!has_data) {
        throw imageWithoutData(new_load_filename);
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
    if (!load_failure) {
        refuseUnbootable(new_eeprom_image, what, options);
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
        printDump(original_eeprom_image, run.console(), options);
        printBootImage(original_eeprom_image, run.console(), "Boot image");

        if (load_failure) {
            std::rethrow_exception(load_failure);
        }
        if (new_eeprom_image.compare(original_eeprom_image) == 0) {
            run.console().writeOutcome("Current EEPROM contents same as new image - programming skipped");
            return;
        }
        const fx2boot::BootImage new_boot = fx2boot::decodeBootImage(bytesOf(new_eeprom_image));
        if (new_boot.kind == fx2boot::BootKind::None) {
            run.console().print(
                "Warning: the new image holds no boot record (first byte 0x%02X): the board will "
                "enumerate as %04X:%04X\n",
                new_boot.first_byte, fx2boot::kDefaultVid, fx2boot::kDefaultPid);
        } else {
            printBootImage(new_eeprom_image, run.console(), "New boot image");
        }

        // The last moment to stop with the EEPROM untouched. From the first block on, a stop lets
        // the block in flight finish and names the file that holds the old contents; a failed
        // transfer says the same after its own error line.
        run.stopIfAsked();
        const std::string partly_written =
            std::string("EEPROM partly written, old contents in ") + old_save_filename;
        run.setStopOutcome(partly_written);
        FailureOutcomePipe programming_pipe(pipe, partly_written);
        downloadEepromChanges(
            programming_pipe, {original_eeprom_image.toArray(), original_eeprom_image.getSize()},
            {new_eeprom_image.toArray(), new_eeprom_image.getSize()}, eepromType.eepromAccessType, progress);

        const std::string not_verified =
            std::string("EEPROM programmed but not verified, old contents in ") + old_save_filename;
        run.setStopOutcome(not_verified);
        FailureOutcomePipe read_back_pipe(pipe, not_verified);
        HexImage verify_eeprom_image(eepromType.size, 0xFF);
        readWholeEeprom(read_back_pipe, progress, verify_eeprom_image, eepromType);
        if (verify_eeprom_image.compare(new_eeprom_image) != 0) {
            run.console().writeError("EEPROM Verify failed\n");
            VantrelError error(ErrorKind::Differs, "EEPROM Verify failed");
            error.setAdvice("Hint: the EEPROM holds what it read back, not " +
                            (from_file ? "'" + new_load_filename + "'" : std::string("the new image")) +
                            ": a write-protected or failing part?");
            throw error;
        }

        run.console().print("New EEPROM contents (%d bytes) (%s) :\n",
                            static_cast<int>(new_eeprom_image.getSize()), source.c_str());
        printDump(new_eeprom_image, run.console(), options);
        run.console().writeOutcome("Completed Programming\n");
    } catch (VantrelError& error) {
        // Whoever reports the failure can tell the user where the old contents are.
        error.setSavedBackup(old_save_filename);
        throw;
    }
}

void verifyEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress, EepromTypes eepromType,
                  const std::string& new_load_filename, const ActionOptions& options) {
    HexImage original_eeprom_image(eepromType.size, 0xFF);
    startFirmwareAndReadEeprom(pipe, run, progress, original_eeprom_image, eepromType, false);

    run.console().print("EEPROM contents (%d bytes) :\n", static_cast<int>(original_eeprom_image.getSize()));
    printDump(original_eeprom_image, run.console(), options);
    printBootImage(original_eeprom_image, run.console(), "Boot image");

    HexImage verify_eeprom_image(eepromType.size, 0xFF);
    HexInputFile verify_file(new_load_filename.c_str(), run.folder());
    if (!loadFullSizeImage(verify_eeprom_image, verify_file, eepromType, run.console())) {
        throw imageWithoutData(new_load_filename);
    }

    if (verify_eeprom_image.compare(original_eeprom_image) == 0) {
        run.console().writeOutcome("Current EEPROM contents same as new image - verified OK\n");
    } else {
        throw VantrelError(ErrorKind::Differs, "Verify failed");
    }
}

void runFirmware(ControlPipe& pipe, RunContext& run, ProgressSink& progress, const std::string& filename) {
    HexImage firmware_image(MAX_RAM_IMAGE_SIZE, 0xFF);
    firmware_image.loadHexFile(filename.c_str(), run.folder());
    loadFirmwareAndStart(pipe, bytesOf(firmware_image), progress);
    run.console().print("Started '%s' in RAM; the EEPROM is untouched\n", filename.c_str());
}
