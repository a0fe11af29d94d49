#include "cli/console.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/path_terms.h"
#include "project_version.h"

void writeLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fwrite("\r\n", 1, 2, stdout);
}

void showBanner(const Settings& settings) {
    if (settings.Silent) {
        return;
    }
    const std::string_view rule = "-----------------------------------------------";
    writeLine(rule);
    writeLine(" HEX-->BIN and BIN-->HEX file format converter");
    writeLine(rule);
    writeLine("");
}

namespace {

// The banner and the usage text, line for line as users and their scripts know them: the
// usage text is part of the program's interface.
void writeUsage(const Settings& settings, std::string_view program_path) {
    showBanner(settings);
    writeLine("Usage:");
    writeLine(std::string("  ").append(fileNamePart(program_path)) +
              " <input> [-b|-h] [-fh=XX] [-s] [-w=N] [-o=FN]");
    writeLine("where (in any order):");
    writeLine("  input  : input file name (may be filemask for group conversion)");
    writeLine("  -b     : input file is binary, convert to IntelHex format");
    writeLine("  -h     : input file is IntelHex, convert to binary format");
    writeLine("  -s     : silent mode (no any output if no errors)");
    writeLine("  -fh=XX : allowed only for -h option, fill address holes byte XX (hex, default FF)");
    writeLine(
        "  -w=N   : allowed only for -h option, set count of bytes in one string to N "
        "(decimal 8..255, default 16)");
    writeLine("  -o=FN  : set output file name to \"FN\"");
    writeLine(
        "           if the input file name is filemask, "
        "then the output file name is used as output folder name");
    writeLine("");
    writeLine("If multiple identical options are given, the value of the last one is taken.");
    writeLine(
        "If both options -b and -h not specified and input file extension is \".hex\", "
        "does convert to binary format, else convert to IntelHex format.");
    writeLine(
        "If no output file specified, the same filename and path as the input file is used, "
        "but the extension is changed to \".bin\" or \".hex\" depending on type of conversion.");
    writeLine("WARNING: Output file rewrited if exists!");
    writeLine("If the file name or path contains spaces, enclose it in quotation marks.");
}

}  // namespace

void showUsage(const Settings& settings, std::string_view program_path) {
    writeUsage(settings, program_path);
    std::exit(ExitCode_Ok);
}

void showHelp(const Settings& settings, std::string_view program_path) {
    writeUsage(settings, program_path);
    writeLine("");
    writeLine(
        "  -x     : extended mode, for the Intel HEX that other tools write, in either direction and for "
        "masks:");
    writeLine(
        "           without -b or -h each file goes by what it holds: Intel HEX (a record first) to binary, "
        "anything else to HEX;");
    writeLine(
        "           HEX to binary: records in any order, overlaps where they agree, extended segment (02) "
        "and "
        "linear (04) addresses, start addresses (03, 05) skipped;");
    writeLine(
        "           binary to HEX: a type 04 record where the upper address changes, and up to 64 KiB the "
        "same "
        "text as without -x;");
    writeLine(
        "           images up to 16 MiB; a HEX file without data records is refused; every error names the "
        "line "
        "of the input");
    writeLine("  -a=ADDR: with -x, place a binary input at address ADDR (hex) in the HEX made of it");
    writeLine(
        "  -r=S-E : with -x, keep addresses S to E (hex, E included) of a HEX input, the binary starting at "
        "S "
        "and filled to E");
    writeLine(
        "  --info FILE... : instead of converting, for each file or mask: its kind, data ranges, record "
        "types, "
        "start address,");
    writeLine(
        "           image size, CRC-32 of the image (the same for a HEX file and its binary) and any C0/C2 "
        "boot "
        "record; -fh=XX too");
    writeLine("  --help : this text;  --version : the program's version (each as the only word)");
    std::exit(ExitCode_Ok);
}

void showVersion() {
    writeLine(std::string("hexconv ").append(PROJECT_VERSION_TEXT));
    std::exit(ExitCode_Ok);
}

void fatalError(std::string_view message, ExitCode code) {
    writeLine(std::string("Error: ").append(message).append("."));
    std::exit(code);
}

void fatalError(std::string_view message, std::string_view note, ExitCode code, ConsoleNote kind) {
    writeLine(std::string("Error: ").append(message).append("."));
    writeLine(kind == ConsoleNote::Reason ? std::string("Reason: ").append(note).append(".")
                                          : std::string("Hint: ").append(note));
    std::exit(code);
}

std::string inQuotes(std::string_view text) {
    return std::string("\"").append(text).append("\"");
}
