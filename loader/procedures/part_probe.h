#pragma once

#include <optional>

#include "fx2/control_pipe.h"
#include "fx2/firmware_identity.h"
#include "fx2/progress_sink.h"
#include "procedures/part_finder.h"

// Reads what the part finder compares, with nothing but reads. The address width comes from our
// firmware's identify answer where there is one (a small part answers at 0x50, a large one at
// 0x51 alone); else from block 0 read with one address byte, and with two only when no small
// part answered that: two address bytes reach a small part as an address and a data byte.
PartProbe probePart(ControlPipe& pipe, const std::optional<FirmwareIdentity>& identity,
                    ProgressSink& progress);
