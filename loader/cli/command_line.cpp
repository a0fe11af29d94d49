#include "cli/command_line.h"

#include <exception>
#include <iterator>
#include <optional>
#include <string_view>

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

void run(int argc, char** argv, Console& console, const BoardChoice& choice, const BoardService& service) {
    Action action = Action_None;
    std::optional<std::string> eepromType;
    std::optional<std::string> filename;

    if (argc != 2 && argc != 5) {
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

    if (action == Action_None || !filename || !eepromType) {
        usage(console, &Console::writeError);
        throw VantrelError(ErrorKind::CommandLine, "Illegal or missing arguments");
    }

    const EepromTypes* type = getEepromType(*eepromType);
    if (type == nullptr) {
        usage(console, &Console::writeError);
        throw VantrelError(ErrorKind::CommandLine, "Unknown EEPROM type '%s'", eepromType->c_str());
    }
    console.print("EEPROM is %s (%d bytes)\n", type->name, static_cast<int>(type->size));

    // -s programs as -p does; an action is set by now.
    const EepromAction chosen = action == Action_Verify ? EepromAction::Verify
                                : action == Action_Read ? EepromAction::Read
                                                        : EepromAction::Program;
    console.print("EEPROM action is %s\n", chosen == EepromAction::Verify ? "Verify"
                                           : chosen == EepromAction::Read ? "Read"
                                                                          : "Program");
    service.serve(choice, chosen, *type, *filename);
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
        // The usual words follow as if they came first.
        run(argc - (index - 1), argv + (index - 1), console, choice.value_or(BoardChoice{}), service);
        return EXIT_DONE;
    } catch (const std::exception& e) {
        // Once standard output has failed, the error goes where the user can still see it.
        console.writeOutcome(errorText(e));
        return exitStatus(errorKind(e));
    }
}
