#pragma once

#include <string>

#include "fx2/control_pipe.h"
#include "fx2/eeprom_types.h"
#include "fx2/progress_sink.h"

// The three actions of vantrel. Each opens the one supported board, runs on it and reports every
// failure by throwing VantrelError after releasing the board and the libusb context.
void readEeprom(EepromTypes eepromType, const std::string& filename);
void writeEeprom(EepromTypes eepromType, const std::string& new_load_filename);
void verifyEeprom(EepromTypes eepromType, const std::string& new_load_filename);

// The same actions on a board that is already open, from the start of the access firmware on.
void readEeprom(ControlPipe& pipe, ProgressSink& progress, EepromTypes eepromType,
                const std::string& filename);
void writeEeprom(ControlPipe& pipe, ProgressSink& progress, EepromTypes eepromType,
                 const std::string& new_load_filename);
// As above, with the backup under `backup_filename` instead of "saved_eeprom_image.hex".
void writeEeprom(ControlPipe& pipe, ProgressSink& progress, EepromTypes eepromType,
                 const std::string& new_load_filename, const std::string& backup_filename);
void verifyEeprom(ControlPipe& pipe, ProgressSink& progress, EepromTypes eepromType,
                  const std::string& new_load_filename);
