#pragma once

#include <optional>

#include "fx2/control_pipe.h"
#include "fx2/firmware_identity.h"
#include "fx2/progress_sink.h"
#include "procedures/run_context.h"

// Loads the EEPROM access firmware ("Vend_Ax.hex", or the installed one), writes its C source
// copy "Vend_Ax.cpp" (both in the run's folder) and starts it on the board; says on the run's
// console when it is the installed one. Returns once it serves requests, with what our firmware
// tells of itself and the board (none from another).
std::optional<FirmwareIdentity> startAccessFirmware(ControlPipe& pipe, const RunContext& run,
                                                    ProgressSink& progress);
