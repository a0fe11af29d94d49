#include "cli/command_line.h"

#include <exception>
#include <iterator>
#include <optional>
#include <string_view>

#include "boot/boot_words.h"
#include "error/exit_status.h"
#include "error/vantrel_error.h"
#include "project_version.h"
#include "usb/board_selector.h"

namespace {

enum Action : unsigned {
    Action_None = 0,
    Action_Program = 1,
    Action_Verify = 2,
    Action_Read = 3,
    Action_Saleae = 4,
};

constexpr const char* SALEAE_EEPROM_TYPE = "24LC02";
constexpr const char* SALEAE_FILENAME = "eeprom_image_saleae.hex";

void usage(Console& console, void (Console::*stream)(std::string_view)) {
    (console.*stream)(
        "\nUsage: \n"
        "    vantrel -t <eeprom_type> -r <filename> \n"
        "    vantrel -t <eeprom_type> -p <filename> \n"
        "    vantrel -t <eeprom_type> -v <filename> \n"
        "\n"
        "    eeprom_type = 24LC01, 24LC02, 24LC04, 24LC64, 24LC128, M24128\n"
        "    -p = Program EEPROM\n"
        "    -r = Read EEPROM\n"
        "    -v = Verify EEPROM\n"
        "\n");
}

// The parts of the type table that the usage text, fixed as it is, does not name.
void moreTypesUsage(Console& console) {
    console.write("More EEPROM types:\n   ");
    for (size_t row = USAGE_TEXT_EEPROM_TYPES; row < std::size(eepromTypes); row++) {
        console.print(" %s%s", eepromTypes[row].name, row + 1 < std::size(eepromTypes) ? "," : "\n\n");
    }
    console.write(
        "-t may be left out for -r, -p and -v: vantrel then finds the EEPROM part on the board\n"
        "and names it; given, a type that the part on the board rules out stops the run.\n\n");
}

// The words that choose boards, which --help describes after the usage text.
void boardUsage(Console& console) {
    console.write(
        "Choosing boards, with these words before the others:\n"
        "    vantrel --list\n"
        "        list the boards attached and whether you may open them\n"
        "    vantrel -d <board> -t <eeprom_type> -r|-p|-v <filename>\n"
        "        serve one board: <board> is a port path (1-4.2), BUS:ADDR (1:5)\n"
        "        or VID:PID (04B4:8613), which also serves a board not in the table\n"
        "    vantrel --all -t <eeprom_type> -r|-p|-v <filename>\n"
        "        serve every board attached now, all at the same time\n"
        "    vantrel --each [--count N] -t <eeprom_type> -r|-p|-v <filename>\n"
        "        serve every board attached now or plugged in later,\n"
        "        until Ctrl-C or N boards\n"
        "    With these, each backup goes to a file of its own,\n"
        "    saved_eeprom_image.<port>.<time>.hex, and with --all and --each\n"
        "    each board's -r output has its port path before the extension.\n"
        "\n");
}

// The words for the boot image and RAM, which --help describes after the board words.
void bootUsage(Console& console) {
    console.write(
        "The boot image, with these words after the board words:\n"
        "    vantrel -q ...\n"
        "        leave the hex dumps out; every other line stays\n"
        "    vantrel --force -t <eeprom_type> -p <filename>\n"
        "        program an image that would leave a board that does not boot\n"
        "    vantrel -t <eeprom_type> --ids VID:PID[:DID] [--config <words>]\n"
        "        give the boot record new ids, keeping the rest (a C2 firmware too);\n"
        "        <words>: 400kHz, disconnect, 400kHz,disconnect or none\n"
        "    vantrel -t <eeprom_type> --c2 <firmware.hex> --ids VID:PID[:DID] [--config <words>]\n"
        "        program a C2 image of the firmware under these ids\n"
        "    vantrel --run <firmware.hex>\n"
        "        load the firmware into RAM and start it; the EEPROM is untouched\n"
        "\n");
}

// The I2C clock, which --help describes after the boot image's words.
void clockUsage(Console& console) {
    console.write(
        "The I2C clock, with this word after the board words:\n"
        "    vantrel --i2c 100|400 ...\n"
        "        run the EEPROM's I2C bus at 100 or 400 kHz; without it, 400 kHz\n"
        "        where the board's boot record asks for it, else 100 kHz.\n"
        "        Our EEPROM access firmware only: a Vend_Ax.hex that does not\n"
        "        answer its identify request stops the run\n"
        "\n");
}

// --i2c's value.
I2cClock i2cClock(const char* text) {
    const std::string_view khz = text;
    if (khz == "100") return I2cClock::Standard;
    if (khz == "400") return I2cClock::Fast;
    throw VantrelError(ErrorKind::CommandLine, "Illegal I2C clock '%s': want 100 or 400 (kHz)", text);
}

// -q, --force and --i2c, before the other words; `index` moves past them.
ActionOptions actionOptions(int argc, char** argv, int& index) {
    ActionOptions options;
    for (; index < argc; index++) {
        const std::string_view word = argv[index];
        if (word == "--i2c" && index + 1 < argc) {
            if (options.i2c) {
                throw VantrelError(ErrorKind::CommandLine, "Conflicting options");
            }
            options.i2c = i2cClock(argv[++index]);
            continue;
        }
        bool& flag = word == "-q" ? options.quiet : options.force;
        if (word != "-q" && word != "--force") {
            break;
        }
        if (flag) {
            throw VantrelError(ErrorKind::CommandLine, "Conflicting options");
        }
        flag = true;
    }
    return options;
}

// Where the usual words have an option (every other word from the first), so that a file named
// like one of these words stays a file.
bool hasBootAction(int argc, char** argv) {
    for (int index = 1; index < argc; index += 2) {
        const std::string_view word = argv[index];
        if (word == "--ids" || word == "--c2" || word == "--run") {
            return true;
        }
    }
    return false;
}

// -t T --ids V:P[:D] [--config W], -t T --c2 F --ids ..., --run F.
void runBootAction(int argc, char** argv, Console& console, const BoardChoice& choice,
                   const BoardService& service, ActionOptions options) {
    std::optional<std::string> eepromType;
    std::optional<std::string> firmware;
    std::optional<std::string> config_words;
    bool run_firmware = false;
    int index = 1;
    while (index < argc) {
        const std::string_view word = argv[index];
        if (index + 1 >= argc) {
            throw VantrelError(ErrorKind::CommandLine, "Missing value after '%s'", argv[index]);
        }
        const char* value = argv[index + 1];
        auto once = [&](auto& slot, auto given) {
            if (slot) {
                throw VantrelError(ErrorKind::CommandLine, "Conflicting options");
            }
            slot = given;
        };
        if (word == "-t") {
            once(eepromType, std::string(value));
        } else if (word == "--ids") {
            if (options.ids) {
                throw VantrelError(ErrorKind::CommandLine, "Conflicting options");
            }
            options.ids = parseIds(value);
            if (!options.ids) {
                throw VantrelError(ErrorKind::CommandLine,
                                   "Illegal ids '%s': want VID:PID or VID:PID:DID in hex", value);
            }
        } else if (word == "--config") {
            once(config_words, std::string(value));
        } else if (word == "--c2" || word == "--run") {
            once(firmware, std::string(value));
            options.c2 = word == "--c2";
            run_firmware = word == "--run";
        } else {
            usage(console, &Console::writeError);
            throw VantrelError(ErrorKind::CommandLine, "Illegal arguments '%s'", argv[index]);
        }
        index += 2;
    }
    if (run_firmware) {
        if (eepromType || options.ids || config_words || options.quiet || options.force || options.i2c) {
            throw VantrelError(ErrorKind::CommandLine, "--run takes no other words but the board words");
        }
        // No type: the EEPROM is not touched.
        service.serve(choice, EepromAction::RunFirmware, std::nullopt, *firmware, options);
        return;
    }
    if (!options.ids || !eepromType) {
        throw VantrelError(ErrorKind::CommandLine, "--ids and -t are wanted");
    }
    if (config_words) {
        options.ids->config = parseConfigWords(*config_words);
        if (!options.ids->config) {
            throw VantrelError(
                ErrorKind::CommandLine,
                "Illegal configuration '%s': want 400kHz, disconnect, 400kHz,disconnect or none",
                config_words->c_str());
        }
    }
    const EepromTypes* type = getEepromType(*eepromType);
    if (type == nullptr) {
        usage(console, &Console::writeError);
        throw VantrelError(ErrorKind::CommandLine, "Unknown EEPROM type '%s'", eepromType->c_str());
    }
    console.print("EEPROM is %s (%d bytes)\n", type->name, static_cast<int>(type->size));
    console.print("EEPROM action is Program\n");
    service.serve(choice, EepromAction::Program, *type, firmware.value_or(""), options);
}

unsigned boardCount(const char* text) {
    const std::string_view digits = text;
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos || std::stoul(text) == 0) {
        throw VantrelError(ErrorKind::CommandLine, "Illegal count '%s': want a number of boards from 1",
                           text);
    }
    return static_cast<unsigned>(std::stoul(text));
}

// The words before the usual ones that choose the boards; `index` moves past them. None: the
// run serves the one board of the table.
std::optional<BoardChoice> boardChoice(int argc, char** argv, int& index) {
    std::optional<BoardChoice> choice;
    std::optional<unsigned> count;
    auto choose = [&](BoardChoice chosen) {
        if (choice) {
            throw VantrelError(ErrorKind::CommandLine, "Conflicting options");
        }
        choice = std::move(chosen);
    };
    while (index < argc) {
        const std::string_view word = argv[index];
        const bool has_value = index + 1 < argc;
        if (word == "-d" && has_value) {
            // Refused here, before anything is printed or any device looked at.
            choose(BoardChoice{BoardChoice::Mode::Chosen, BoardSelector(argv[index + 1]), std::nullopt});
            index += 2;
        } else if (word == "--all" || word == "--each") {
            choose(BoardChoice{word == "--all" ? BoardChoice::Mode::All : BoardChoice::Mode::Each,
                               std::nullopt, std::nullopt});
            index++;
        } else if (word == "--count" && has_value) {
            if (count) {
                throw VantrelError(ErrorKind::CommandLine, "Conflicting options");
            }
            count = boardCount(argv[index + 1]);
            index += 2;
        } else {
            break;
        }
    }
    if (count) {
        if (!choice || choice->mode != BoardChoice::Mode::Each) {
            throw VantrelError(ErrorKind::CommandLine, "--count goes with --each");
        }
        choice->count = count;
    }
    return choice;
}

void run(int argc, char** argv, Console& console, const BoardChoice& choice, const BoardService& service,
         const ActionOptions& options) {
    Action action = Action_None;
    std::optional<std::string> eepromType;
    std::optional<std::string> filename;

    // -t may be left out: two words are an action and its file.
    if (argc != 2 && argc != 3 && argc != 5) {
        usage(console, &Console::writeError);
        throw VantrelError(ErrorKind::CommandLine, "Wrong number of arguments");
    }

    int index = 1;
    while (index < argc) {
        const std::string_view word = argv[index];
        if (word == "-t") {
            index++;
            if (eepromType) {
                throw VantrelError(ErrorKind::CommandLine, "Conflicting options");
            }
            if (index < argc) {
                eepromType = argv[index++];
            }
        } else if (word == "-p" || word == "-v" || word == "-r") {
            index++;
            if (filename) {
                throw VantrelError(ErrorKind::CommandLine, "Multiple filenames");
            }
            if (index < argc) {
                filename = argv[index++];
            }
            action = word == "-p" ? Action_Program : word == "-v" ? Action_Verify : Action_Read;
        } else if (word == "-s") {
            index++;
            eepromType = SALEAE_EEPROM_TYPE;
            filename = SALEAE_FILENAME;
            action = Action_Saleae;
        } else {
            usage(console, &Console::writeError);
            throw VantrelError(ErrorKind::CommandLine, "Illegal arguments '%s'", argv[index]);
        }
    }

    if (action == Action_None || !filename || (argc == 5 && !eepromType)) {
        usage(console, &Console::writeError);
        throw VantrelError(ErrorKind::CommandLine, "Illegal or missing arguments");
    }

    // Without a type the part found on the board is served.
    std::optional<EepromTypes> type;
    if (eepromType) {
        const EepromTypes* row = getEepromType(*eepromType);
        if (row == nullptr) {
            usage(console, &Console::writeError);
            throw VantrelError(ErrorKind::CommandLine, "Unknown EEPROM type '%s'", eepromType->c_str());
        }
        type = *row;
        console.print("EEPROM is %s (%d bytes)\n", type->name, static_cast<int>(type->size));
    }

    // -s programs as -p does; an action is set by now.
    const EepromAction chosen = action == Action_Verify ? EepromAction::Verify
                                : action == Action_Read ? EepromAction::Read
                                                        : EepromAction::Program;
    console.print("EEPROM action is %s\n", chosen == EepromAction::Verify ? "Verify"
                                           : chosen == EepromAction::Read ? "Read"
                                                                          : "Program");
    service.serve(choice, chosen, type, *filename, options);
}

// The error line and its advice, if any.
std::string errorText(const std::exception& e) {
    std::string text = std::string("Error: ") + e.what() + "\n";
    if (const auto* own = dynamic_cast<const VantrelError*>(&e); own != nullptr && !own->advice().empty()) {
        text += own->advice() + "\n";
    }
    return text;
}

}  // namespace

int runCommandLine(int argc, char** argv, Console& console, const BoardService& service) {
    // Only as the one word: anywhere else they are words like any other.
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        usage(console, &Console::write);
        moreTypesUsage(console);
        boardUsage(console);
        bootUsage(console);
        clockUsage(console);
        return EXIT_DONE;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        console.print("vantrel %s\n", PROJECT_VERSION_TEXT);
        return EXIT_DONE;
    }
    try {
        if (argc == 2 && std::string_view(argv[1]) == "--list") {
            service.list();
            return EXIT_DONE;
        }
        int index = 1;
        const std::optional<BoardChoice> choice = boardChoice(argc, argv, index);
        const ActionOptions options = actionOptions(argc, argv, index);
        // The usual words follow as if they came first.
        const int rest = argc - (index - 1);
        char** const words = argv + (index - 1);
        if (hasBootAction(rest, words)) {
            runBootAction(rest, words, console, choice.value_or(BoardChoice{}), service, options);
        } else {
            run(rest, words, console, choice.value_or(BoardChoice{}), service, options);
        }
        return EXIT_DONE;
    } catch (const std::exception& e) {
        // Once standard output has failed, the error goes where the user can still see it.
        console.writeOutcome(errorText(e));
        return exitStatus(errorKind(e));
    }
}
