#pragma once

#include <string>

#include "fx2/control_pipe.h"
#include "fx2/eeprom_types.h"
#include "fx2/progress_sink.h"
#include "procedures/run_context.h"

// The backup that a programming run of the one board of the table saves first.
extern const char* const SAVED_EEPROM_IMAGE_FILENAME;

// The three actions of vantrel on a board that is open, from the start of the access firmware
// on. Each writes to the run's console, asks its stop check between transfers, and reports every
// failure by throwing VantrelError.
void readEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress, EepromTypes eepromType,
                const std::string& filename);
// Saves the EEPROM's old contents as `backup_filename` before anything is written.
void writeEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress, EepromTypes eepromType,
                 const std::string& new_load_filename, const std::string& backup_filename);
void verifyEeprom(ControlPipe& pipe, RunContext& run, ProgressSink& progress, EepromTypes eepromType,
                  const std::string& new_load_filename);
