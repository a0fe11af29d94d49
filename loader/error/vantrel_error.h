#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/text/printf_like.h"

// What failed, for whoever must act on it: the exit status, the board service's result line.
enum class ErrorKind {
    // Anything that none of the others names: a firmware that read back wrong, an image refused.
    Other,
    // The words of the command line.
    CommandLine,
    // A file that cannot be read, created or written, or that is not the Intel HEX it must be.
    File,
    // No board, several where one was wanted, or one that could not be opened.
    NoBoard,
    // The libusb context, the device list or a control transfer.
    Usb,
    // The EEPROM does not hold the image: verify, or the read-back after programming.
    Differs,
    // A stop signal, or a standard output that can no longer be written.
    Stopped,
};

// The one exception type of vantrel: a printf-style message formatted at the throw site,
// cut to 99 characters, its kind, libusb's code where libusb failed, and optionally a line of
// advice to show after it.
class VantrelError : public std::exception {
public:
    explicit VantrelError(const char* format, ...) PRINTF_LIKE(2, 3);
    VantrelError(ErrorKind kind, const char* format, ...) PRINTF_LIKE(3, 4);
    ~VantrelError() override;
    const char* what() const noexcept override;

    ErrorKind kind() const { return kind_; }
    // For a layer that knows what failed below it when the layer below could not say: names the
    // kind of an error that has none yet.
    void setKindUnlessKnown(ErrorKind kind) {
        if (kind_ == ErrorKind::Other) {
            kind_ = kind;
        }
    }
    // libusb's error code (negative) when a libusb call failed; 0 otherwise.
    int usbCode() const { return usb_code; }
    VantrelError& setUsbCode(int code) {
        usb_code = code;
        return *this;
    }

    // What the user can do about it; empty for most errors.
    const std::string& advice() const { return advice_text; }
    void setAdvice(std::string text) { advice_text = std::move(text); }
    // One more line of it, after those it has.
    void addAdvice(const std::string& line) { advice_text += (advice_text.empty() ? "" : "\n") + line; }

    // The backup that holds the EEPROM's old contents, once a programming run has saved it;
    // empty before.
    const std::string& savedBackup() const { return saved_backup; }
    void setSavedBackup(std::string name) { saved_backup = std::move(name); }

private:
    ErrorKind kind_;
    int usb_code = 0;
    std::string reason;
    std::string advice_text;
    std::string saved_backup;
};

// The kind of any exception that ends a run: a VantrelError's own, Other for the rest.
ErrorKind errorKind(const std::exception& error);
