#pragma once

#include "error/vantrel_error.h"

// vantrel's exit status, so that a script can tell what failed without reading the error line.
inline constexpr int EXIT_DONE = 0;

// The exit status of a run that ended with an error of this kind.
int exitStatus(ErrorKind kind);
