#pragma once

#include <string>

#include "MyException.h"

// The text of the MyException that `action` throws; empty when it throws none.
template <typename Action>
std::string thrownMessage(Action action) {
    try {
        action();
    } catch (const MyException& e) {
        return e.what();
    }
    return "";
}
