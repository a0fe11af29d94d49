#include "procedures/procedures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <vector>

#include "boot/new_boot_image.h"
#include "boot_image.h"
#include "error/vantrel_error.h"
#include "fx2/firmware_identity.h"
#include "fx2/fx2_protocol.h"
#include "fx2/requests.h"
#include "image/hex_image.h"
#include "image/hex_input_file.h"
#include "procedures/access_firmware.h"
#include "procedures/backup_file.h"
#include "procedures/failure_outcome_pipe.h"
#include "procedures/part_finder.h"
#include "procedures/part_probe.h"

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

// What every procedure does first on the open board: start the EEPROM access firmware and find
// the part. A type given that the finding rules out ends the run before anything is read whole;
// without one, the finding is said in one line, and a board without EEPROM ends the run. With a
// type given to a firmware that does not identify itself (a user's own), nothing is probed, so
// that such a firmware gets the requests it always got: none, the part is found from the read
// through the type alone, by the procedure that needs it.
struct StartedFirmware {
    // Our firmware answered identify: it takes settings.
    bool identified = false;
    std::optional<PartFinding> finding;
};

StartedFirmware startFirmwareAndFindPart(ControlPipe& pipe, RunContext& run, ProgressSink& progress,
                                         const std::optional<EepromTypes>& given,
                                         const ActionOptions& options) {
    const std::optional<FirmwareIdentity> identity = startAccessFirmware(pipe, run, progress);
    if (options.i2c && !identity) {
        VantrelError error(ErrorKind::CommandLine, "--i2c needs a firmware that can be told the clock");
        error.setAdvice(
            "Hint: the EEPROM access firmware loaded does not answer the identify request (0xC6) of ours; "
            "leave --i2c out, or move Vend_Ax.hex away to use the installed one");
        throw error;
    }
    if (given && !identity) return {};
    // The clock asked for serves the probe and the reads too; the page size follows once the
    // part is known, before programming.
    if (options.i2c) setFirmwareSettings(pipe, 0, *options.i2c);
    PartFinding finding = findPart(probePart(pipe, identity, progress));
    if (given) {
        refuseDisagreeingType(finding, *given);
        return {identity.has_value(), finding};
    }
    if (finding.none()) {
        VantrelError error("No EEPROM found");
        error.setAdvice(NO_EEPROM_ADVICE);
        throw error;
    }
    run.console().print("%s\n", foundLine(finding).c_str());
    return {identity.has_value(), finding};
}

// Tells our firmware, where it identified itself, the page size of its writes and the I2C clock. The page is
// the smallest among the parts that the finding leaves possible, which is the part's own once it is known: a
// page larger than the part's would wrap inside it and overwrite the page's first bytes. The clock is
// --i2c's, else the board's own choice.
void sendFirmwareSettings(ControlPipe& pipe, const StartedFirmware& started, const ActionOptions& options) {
    const std::optional<PartFinding>& finding = started.finding;
    if (!started.identified || !finding || finding->none()) return;
    uint8_t page_size = finding->parts.front()->page_size;
    for (const EepromTypes* part : finding->parts) page_size = std::min(page_size, part->page_size);
    setFirmwareSettings(pipe, page_size, options.i2c.value_or(I2cClock::Board));
}

// Reads the whole part, refusing a read of the wrong address width. `echo_failed_read` also
// prints the reason bare, so that the error line continues it.
void readEepromChecked(ControlPipe& pipe, RunContext& run, ProgressSink& progress, HexImage& eeprom_image,
                       const EepromTypes& eepromType, const std::optional<PartFinding>& finding,
                       bool echo_failed_read) {
    readWholeEeprom(pipe, progress, eeprom_image, eepromType);
    if (isFailedRead(eeprom_image)) {
        if (echo_failed_read) {
            run.console().write(failed_read_message);
        }
        VantrelError error("%s", failed_read_message);
        if (finding && finding->none()) error.setAdvice(NO_EEPROM_ADVICE);
        throw error;
    }
}

// The first address at which two images of equal size differ, as advice for the error line.
std::string firstDifference(HexImage& eeprom, HexImage& file, const char* eeprom_holds,
                            const char* file_holds) {
    for (uint32_t address = 0; address < eeprom.getSize(); address++) {
        if (eeprom[address] != file[address]) {
            char text[160];
            snprintf(text, sizeof text, "Hint: the first difference is at 0x%04X: %s 0x%02X, %s 0x%02X",
                     static_cast<unsigned>(address), eeprom_holds, eeprom[address], file_holds,
                     file[address]);
            return text;
        }
    }
    return "";
}

// The image of the whole part: a file shorter than the part is completed with the fill byte
// 0xFF. One that a read through a larger type saved holds the part twice or more: the repeat is
// left out.
void completeImage(HexImage& image, const HexInputFile& file, const EepromTypes& eepromType,
                   Console& console) {
    image.setSize(eepromType.size);
    if (image.repeatDropped()) {
        console.print("Data past the first %u bytes of '%s' repeats them and is left out\n", eepromType.size,
                      file.name());
    }
}

// A file without a byte (an end record alone, as an empty build leaves) would program the whole
// part with the fill byte: an erase that nobody asked for.
VantrelError imageWithoutData(const std::string& filename) {
    VantrelError error(ErrorKind::File, "No data in hex file '%s'", filename.c_str());
    error.setAdvice(
        "Hint: an image of nothing would erase the EEPROM; to erase it, give a file of 0xFF bytes");
    return error;
}

// False when the file gave no byte at all.
bool loadFullSizeImage(HexImage& image, HexInputFile& file, const EepromTypes& eepromType, Console& console) {
    image.loadHexFile(file, HexImage::PastEnd_RepeatDropped);
    const bool has_data = image.getSize() != 0;
    completeImage(image, file, eepromType, console);
    return has_data;
}

std::span<const uint8_t> bytesOf(const HexImage& image) {
    return {image.toArray(), image.getSize()};
}

void fill(HexImage& image, const std::vector<uint8_t>& contents) {
    image.setSize(static_cast<uint32_t>(contents.size()));
    std::memcpy(image.toArray(), contents.data(), contents.size());
}

// How much of made contents is more than the erased 0xFF after it: the size they ask of a part.
uint32_t usedSize(const HexImage& image) {
    uint32_t size = image.getSize();
    while (size > 0 && image.toArray()[size - 1] == 0xFF) size--;
    return size;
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

void readEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress,
                const std::optional<EepromTypes>& given, const std::string& filename,
                const ActionOptions& options) {
    const StartedFirmware started = startFirmwareAndFindPart(pipe, run, progress, given, options);
    const std::optional<PartFinding>& finding = started.finding;
    const EepromTypes eepromType = given ? *given : typeToRead(*finding);
    HexImage eeprom_image(eepromType.size, 0xFF);
    readEepromChecked(pipe, run, progress, eeprom_image, eepromType, finding, true);

    eeprom_image.saveHexFile(filename.c_str(), run.folder());
    run.console().print("Original EEPROM contents (%d bytes) (saved to %s) :\n",
                        static_cast<int>(eeprom_image.getSize()), filename.c_str());
    printDump(eeprom_image, run.console(), options);
    printBootImage(eeprom_image, run.console(), "Boot image");
}

void writeEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress,
                 const std::optional<EepromTypes>& given, const std::string& new_load_filename,
                 const std::string& backup_filename, const ActionOptions& options) {
    const char* const old_save_filename = backup_filename.c_str();
    const StartedFirmware started = startFirmwareAndFindPart(pipe, run, progress, given, options);
    const std::optional<PartFinding>& finding = started.finding;
    sendFirmwareSettings(pipe, started, options);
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
    // and knows where they are kept when the run ends on the file. Without a type, a blank part
    // is sized by the image: loaded for the largest part that fits, it chooses the row.
    const EepromTypes load_type = given ? *given : typeToRead(*finding);
    // New ids keep the rest of what the part holds: it is read first.
    const bool from_old_contents = options.ids && !options.c2;
    HexImage original_eeprom_image(load_type.size, 0xFF);
    if (from_old_contents) {
        readEepromChecked(pipe, run, progress, original_eeprom_image, load_type, finding, false);
    }
    HexImage new_eeprom_image(load_type.size, 0xFF);
    std::exception_ptr load_failure;
    bool has_data = true;
    try {
        if (options.c2) {
            fill(new_eeprom_image, c2ContentsFromFirmware(new_load_filename.c_str(), run.folder(),
                                                          *options.ids, load_type.size));
        } else if (options.ids) {
            fill(new_eeprom_image, contentsWithIds(bytesOf(original_eeprom_image), *options.ids));
        } else {
            new_eeprom_image.loadHexFile(*new_load_file, HexImage::PastEnd_RepeatDropped);
            has_data = new_eeprom_image.getSize() != 0;
        }
    } catch (...) {
        load_failure = std::current_exception();
    }
    if (!has_data) {
        throw imageWithoutData(new_load_filename);
    }
    const uint32_t image_size = load_failure ? 0
                                : from_file  ? new_eeprom_image.getSize()
                                             : usedSize(new_eeprom_image);
    const EepromTypes eepromType = given ? *given : typeToProgram(*finding, image_size);
    if (!load_failure) {
        if (from_file) {
            completeImage(new_eeprom_image, *new_load_file, eepromType, run.console());
        } else {
            new_eeprom_image.setSize(eepromType.size);
        }
    }
    if (from_old_contents) {
        // Only a blank part is served smaller than it was read: its start is all of it.
        original_eeprom_image.setSize(eepromType.size);
    } else {
        readEepromChecked(pipe, run, progress, original_eeprom_image, eepromType, finding, false);
    }
    if (!finding) {
        // A part smaller than the type would take the image's later bytes over its own.
        refuseDisagreeingType(
            findPart(readProbe({original_eeprom_image.toArray(), original_eeprom_image.getSize()},
                               eepromType.eepromAccessType)),
            eepromType,
            load_failure ? std::span<const uint8_t>{}
                         : std::span<const uint8_t>{new_eeprom_image.toArray(), new_eeprom_image.getSize()});
    }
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
            error.setAdvice(firstDifference(verify_eeprom_image, new_eeprom_image, "the EEPROM reads back",
                                            "the image has"));
            error.addAdvice("Hint: the EEPROM holds what it read back, not " +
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

void verifyEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress,
                  const std::optional<EepromTypes>& given, const std::string& new_load_filename,
                  const ActionOptions& options) {
    const StartedFirmware started = startFirmwareAndFindPart(pipe, run, progress, given, options);
    const std::optional<PartFinding>& finding = started.finding;
    const EepromTypes eepromType = given ? *given : typeToRead(*finding);
    HexImage original_eeprom_image(eepromType.size, 0xFF);
    readEepromChecked(pipe, run, progress, original_eeprom_image, eepromType, finding, false);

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
        VantrelError error(ErrorKind::Differs, "Verify failed");
        error.setAdvice(
            firstDifference(original_eeprom_image, verify_eeprom_image, "the EEPROM holds", "the file"));
        throw error;
    }
}

void runFirmware(ControlPipe& pipe, RunContext& run, ProgressSink& progress, const std::string& filename) {
    HexImage firmware_image(MAX_RAM_IMAGE_SIZE, 0xFF);
    firmware_image.loadHexFile(filename.c_str(), run.folder());
    loadFirmwareAndStart(pipe, bytesOf(firmware_image), progress);
    run.console().print("Started '%s' in RAM; the EEPROM is untouched\n", filename.c_str());
}
