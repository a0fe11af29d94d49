#pragma once

#include <exception>
#include <string>
#include <utility>

// The one exception type of vantrel: a printf-style message formatted at the throw site,
// cut to 99 characters, and optionally a line of advice to show after it.
class VantrelError : public std::exception {
public:
    explicit VantrelError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    ~VantrelError() override;
    const char* what() const noexcept override;

    // What the user can do about it; empty for most errors.
    const std::string& advice() const { return advice_text; }
    void setAdvice(std::string text) { advice_text = std::move(text); }
    // One more line of it, after those it has.
    void addAdvice(const std::string& line) { advice_text += (advice_text.empty() ? "" : "\n") + line; }

private:
    std::string reason;
    std::string advice_text;
};
