#include "procedure_run.h"

#include <filesystem>

#include "i2c/eeprom_parts.h"

ProcedureRun::ProcedureRun(const fx2sim::BoardConfig& config) : pipe(config) {
    std::filesystem::copy_file(EEPROM_ACCESS_FIRMWARE_PATH, work / "Vend_Ax.hex");
}

fx2sim::BoardConfig boardOf(const char* part) {
    fx2sim::BoardConfig config;
    config.eeprom_part = fx2sim::findEepromPart(part);
    return config;
}
