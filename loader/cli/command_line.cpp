#include "cli/command_line.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include "error/vantrel_error.h"
#include "project_version.h"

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

void usage(FILE* stream) {
    fputs(
        "\nUsage: \n"
        "    vantrel -t <eeprom_type> -r <filename> \n"
        "    vantrel -t <eeprom_type> -p <filename> \n"
        "    vantrel -t <eeprom_type> -v <filename> \n"
        "\n"
        "    eeprom_type = 24LC01, 24LC02, 24LC04, 24LC64, 24LC128, M24128\n"
        "    -p = Program EEPROM\n"
        "    -r = Read EEPROM\n"
        "    -v = Verify EEPROM\n"
        "\n",
        stream);
}

void run(int argc, char** argv, const EepromProcedures& procedures) {
    Action action = Action_None;
    std::optional<std::string> eepromType;
    std::optional<std::string> filename;

    if (argc != 2 && argc != 5) {
        usage(stderr);
        throw VantrelError("Wrong number of arguments");
    }

    int index = 1;
    while (index < argc) {
        const std::string_view word = argv[index];
        if (word == "-t") {
            index++;
            if (eepromType) {
                throw VantrelError("Conflicting options");
            }
            if (index < argc) {
                eepromType = argv[index++];
            }
        } else if (word == "-p" || word == "-v" || word == "-r") {
            index++;
            if (filename) {
                throw VantrelError("Multiple filenames");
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
            usage(stderr);
            throw VantrelError("Illegal arguments '%s'", argv[index]);
        }
    }

    if (action == Action_None || !filename || !eepromType) {
        usage(stderr);
        throw VantrelError("Illegal or missing arguments");
    }

    const EepromTypes* type = getEepromType(*eepromType);
    if (type == nullptr) {
        usage(stderr);
        throw VantrelError("Unknown EEPROM type '%s'", eepromType->c_str());
    }
    printf("EEPROM is %s (%d bytes)\n", type->name, static_cast<int>(type->size));

    switch (action) {
        case Action_Program:
        case Action_Saleae:
            printf("EEPROM action is Program\n");
            procedures.write(*type, *filename);
            break;
        case Action_Verify:
            printf("EEPROM action is Verify\n");
            procedures.verify(*type, *filename);
            break;
        case Action_Read:
            printf("EEPROM action is Read\n");
            procedures.read(*type, *filename);
            break;
        case Action_None:
            break;
    }
}

// The error line and its advice, if any; false when they could not be written.
bool showError(FILE* console, const std::exception& e) {
    fprintf(console, "Error: %s\n", e.what());
    if (const auto* own = dynamic_cast<const VantrelError*>(&e); own != nullptr && !own->advice().empty()) {
        fprintf(console, "%s\n", own->advice().c_str());
    }
    return fflush(console) == 0 && !ferror(console);
}

}  // namespace

int runCommandLine(int argc, char** argv, const EepromProcedures& procedures) {
    // Only as the one word: anywhere else they are words like any other.
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        usage(stdout);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        printf("vantrel %s\n", PROJECT_VERSION_TEXT);
        return 0;
    }
    try {
        run(argc, argv, procedures);
        return 0;
    } catch (const std::exception& e) {
        // Once standard output has failed, the error goes where the user can still see it.
        if (ferror(stdout) || !showError(stdout, e)) {
            showError(stderr, e);
        }
        return 1;
    }
}
