#pragma once

#include "console/console.h"
#include "fx2/control_pipe.h"
#include "fx2/progress_sink.h"

// Loads the EEPROM access firmware ("Vend_Ax.hex", or the installed one), writes its C source
// copy "Vend_Ax.cpp" and starts it on the board; says on `console` when it is the installed one. Returns once
// it has had 100 ms to start.
void startAccessFirmware(ControlPipe& pipe, Console& console, ProgressSink& progress);
