#include "error/exit_status.h"

int exitStatus(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::CommandLine:
            return 2;
        case ErrorKind::File:
            return 3;
        case ErrorKind::NoBoard:
            return 4;
        case ErrorKind::Usb:
            return 5;
        case ErrorKind::Differs:
            return 6;
        case ErrorKind::Stopped:
            return 7;
        case ErrorKind::Other:
            break;
    }
    return 1;
}
