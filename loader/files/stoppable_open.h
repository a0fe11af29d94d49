#pragma once

#include <sys/types.h>

#include <cstdio>

// Opening a file without hanging where a FIFO waits for its partner, so that a stop can end the
// wait. The stop check comes from above, as the run sets it.

// What a wait for a FIFO's partner calls every few milliseconds; it ends the wait by throwing.
// Null (the default) waits for as long as it takes.
void setStopCheck(void (*check)());

// open(2) with `flags` and `mode`, close-on-exec, and the descriptor blocking as usual once
// open; -1 with errno set when it fails. A FIFO opened for reading waits for its writer's first
// bytes or its close, one opened for writing for its reader, in both cases calling the stop check.
int stoppableOpen(const char* path, int flags, mode_t mode = 0);

// The same opening as a stream of fdopen's `stream_mode`; null with errno set when it fails.
FILE* stoppableOpenStream(const char* path, int flags, mode_t mode, const char* stream_mode);
