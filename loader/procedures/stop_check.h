#pragma once

// What a run asks, between two USB transfers and while a FIFO waits for its partner, whether it
// must stop. The stop signals answer it for a run of the program; a test may answer it itself.
class StopCheck {
public:
    virtual ~StopCheck() = default;

    // What asks the run to stop ("SIGINT"), or null to go on.
    virtual const char* stopRequest() const = 0;
};
