#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Exit codes of a run; the process status carries their low 8 bits (-1 shows as 255).
enum ExitCode : int {
    ExitCode_Ok = 0,
    ExitCode_CommandLine = -1,
    ExitCode_File = -2,
    ExitCode_UnsupportedRecord = -3,
    ExitCode_ConversionFailure = -4,
};

// The program-wide settings of one run.
struct Settings {
    std::string InName;  // a file name or a wildcard mask
    std::string OutName;
    bool ToBin = false;
    bool ToHex = false;
    bool Silent = false;
    bool MaskMode = false;
    bool Extended = false;  // -x: the HEX that other tools write, images up to 16 MiB
    // -b, -h, -a or -r was given: the direction is the user's, not that of each file's contents.
    bool DirectionGiven = false;
    std::optional<std::uint32_t> PlaceAt;  // -a=ADDR: the address of a binary input's first byte
    struct AddressRange {
        std::uint32_t First = 0;
        std::uint32_t Last = 0;  // included
    };
    std::optional<AddressRange> KeepRange;  // -r=START-END: the part of a HEX input to keep
    std::uint8_t FillByte = 0xFF;
    std::int32_t LineLen = 16;
    std::int32_t FileCount = 0;
    // OutName holds the output just written, which is no folder: a mask's next output name needs
    // no look at the file system.
    bool OutNameIsLastOutput = false;
};
