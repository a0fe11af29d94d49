#include "procedures/stop_signals.h"

const char* StopSignals::stopRequest() const {
    return platform::notedStopRequest();
}
