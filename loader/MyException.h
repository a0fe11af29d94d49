#pragma once

#include <exception>
#include <string>

// The one exception type of vantrel: a printf-style message formatted at the throw site,
// cut to 99 characters.
class MyException : public std::exception {
public:
    explicit MyException(const char* format, ...) __attribute__((format(printf, 2, 3)));
    ~MyException() override;
    const char* what() const noexcept override;

private:
    std::string reason;
};
