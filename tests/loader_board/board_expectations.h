#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "test_bytes.h"

// What the runs of vantrel against simulated boards give, and what tests expect of them: the
// same for whole-program runs (BoardRun) and runs in this process (PipeRun).
namespace board_test {

using Bytes = std::vector<uint8_t>;

struct RunResult {
    int exit_status = -1;
    std::string out;
    std::string err;
    // One line per control transfer, as the simulated board logged it, without its time.
    std::vector<std::string> log;
    // runSignalled(): whether a logged transfer called for the signal.
    bool signal_sent = false;
};

// The EEPROM access firmware that a run puts into its folder `work` as Vend_Ax.hex.
enum class Firmware {
    // Our own firmware from the build, run by the board's emulated 8051: the real thing.
    Own,
    // A 68-byte fixture for the loader's side of the bootstrap (a gap, records out of order).
    // It cannot run, so fx2sim's firmware model answers the EEPROM requests (--cpu=model).
    LoaderFixture,
    // Our firmware built without its identify request, which it stalls: a firmware of the user's
    // own as vantrel sees it, run by the emulated 8051.
    OwnWithoutIdentify,
};

// The bytes 0x02 0x00 0x40 at 0, a gap, and 0x12 0x34 0x56 0x78 at 0x40, records out of order:
// 68 bytes in target RAM, one full block and a short one of 4.
extern const char* const FIRMWARE_HEX;
extern const Bytes FIRMWARE_IMAGE;

// The folders of a run on simulated boards, the same for both runners: `work`, vantrel's working
// directory (BoardRun) or the folder its file names count from (PipeRun), holds the firmware as
// Vend_Ax.hex; the board's EEPROM file and the transfer log live in a separate directory, so that
// tests see exactly the files that vantrel leaves behind.
class RunFolders {
public:
    explicit RunFolders(Firmware firmware);

    test_support::TempDir work;
    test_support::TempDir board;

    // Options for one board of the given EEPROM type; its EEPROM file is eeprom().
    std::vector<std::string> boardOptions(const std::string& eeprom_type,
                                          const std::string& vid_pid = "04B4:8613") const;

    void setEeprom(const Bytes& contents) const;
    Bytes eeprom() const;

protected:
    Firmware firmware_;
};

using test_support::pattern;

// Intel HEX with 16-byte data records from `base` and the end-of-file record.
std::string toIntelHex(const Bytes& bytes, unsigned base = 0);
// A text file as vantrel saves it: with the system's line ends (CR LF on Windows).
std::string asSavedText(const std::string& text);

// What follows the dots of a -p from new.hex whose read-back differs: where the old contents
// are, the error line, the first difference ("Hint: the first difference is at ...") and what
// the EEPROM holds.
std::string verifyFailed(const std::string& first_difference);

// The type line, the action line of -p and the firmware line.
std::string programHeading(const char* type_line);

// The console hex dump of `bytes` from address 0.
std::string dump(const Bytes& bytes);

// The lines after the dump of what vantrel read: what boot image it holds ("Boot image: ...").
std::string bootLines(const Bytes& eeprom);
// The lines before -p programs `image`: "New boot image: ...", or the warning for an image with no
// boot record.
std::string newImageLines(const Bytes& image);

// A transfer log line as the simulator writes it for board 1 and a completed transfer.
std::string logLine(uint8_t request_type, uint8_t request, unsigned value, const uint8_t* data,
                    size_t length);

// The log lines of moving `bytes` in 64-byte blocks from address 0.
std::vector<std::string> blockLogLines(uint8_t request_type, uint8_t request, const Bytes& bytes);

// The log lines of programming `new_contents` over `old_contents`: the writes of vantrel's write
// order (only the blocks that differ, block 0 last; see eeprom_write_order.h).
std::vector<std::string> writeLogLines(uint8_t request, const Bytes& old_contents, const Bytes& new_contents);

// The bytes that vantrel loads into target RAM for this firmware.
Bytes firmwareImage(Firmware firmware);

// The log line of the request that waits for the firmware after its start: our own firmware
// answers it with what it found on a board with `part` (a small part with its pins ignored);
// a firmware that does not know it stalls it.
std::string identifyLogLine(Firmware firmware, const std::string& part = "24LC02");

// The log of loading, checking and starting the firmware and of waiting for it, or of a firmware
// image of the test's own with the given identify line.
std::vector<std::string> firmwareBootstrapLog(Firmware firmware = Firmware::Own,
                                              const std::string& part = "24LC02");
std::vector<std::string> firmwareBootstrapLog(const Bytes& image, const std::string& identify_line);

// The transfers with which vantrel finds a part of `part`'s address width on a board whose
// firmware identifies itself, before it reads the part whole.
size_t partProbeTransfers(const std::string& part = "24LC02");
// Those transfers' log lines for a small part whose pins are ignored, holding `eeprom`: every
// block of the largest small part, each the part's bytes again past its end.
std::vector<std::string> smallPartProbeLog(const Bytes& eeprom);

// The settings request that vantrel sends our firmware before the first write: the part's page
// size and the clock (0: the board's own choice, 4: 400 kHz).
std::string settingsLogLine(unsigned page_size, unsigned clock = 0);

// "1 40 A2": the start of a board-1 log line with this request type and request.
std::string requestPrefix(uint8_t request_type, uint8_t request);

// Whether any logged transfer starts with `prefix` (e.g. "1 40 A2").
bool logHas(const std::vector<std::string>& log, const std::string& prefix);

}  // namespace board_test
