#include "gadget/configfs_gadget.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace fx2sim {

namespace {

const std::filesystem::path GADGETS_DIR = "/sys/kernel/config/usb_gadget";
const std::filesystem::path FUNCTIONFS_MOUNTS_DIR = "/dev/usb-ffs";

std::runtime_error systemError(const std::string& what, const std::filesystem::path& path, int error) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

// configfs takes an attribute in one write, and answers a refused value in that write or the close.
void writeAttribute(const std::filesystem::path& path, const std::string& value) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) throw systemError("cannot open", path, errno);
    const bool written = std::fputs(value.c_str(), file) >= 0 && std::fflush(file) == 0;
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        throw systemError("cannot write '" + value + "' to", path, written ? errno : error);
}

std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

void makeDirectory(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) throw std::runtime_error("cannot create " + path.string() + ": " + ec.message());
}

}  // namespace

ConfigfsGadget::ConfigfsGadget(const std::string& name, const Identity& identity, std::string udc)
    : gadget_dir_(GADGETS_DIR / name),
      functionfs_dir_(FUNCTIONFS_MOUNTS_DIR / name),
      instance_(name),
      udc_(std::move(udc)) {
    if (!std::filesystem::is_directory(GADGETS_DIR)) {
        throw std::runtime_error(GADGETS_DIR.string() +
                                 " is missing: configfs must be mounted and libcomposite loaded");
    }
    try {
        makeDirectory(gadget_dir_);
        writeAttribute(gadget_dir_ / "idVendor", hex(identity.vid));
        writeAttribute(gadget_dir_ / "idProduct", hex(identity.pid));
        writeAttribute(gadget_dir_ / "bcdDevice", hex(identity.release));
        writeAttribute(gadget_dir_ / "bcdUSB", hex(0x0200));
        writeAttribute(gadget_dir_ / "bDeviceClass", std::to_string(identity.device_class));
        writeAttribute(gadget_dir_ / "bDeviceSubClass", std::to_string(identity.device_class));
        writeAttribute(gadget_dir_ / "bDeviceProtocol", std::to_string(identity.device_class));
        makeDirectory(gadget_dir_ / "configs/c.1");
        // Bus powered, 100 mA, as the board's own descriptors say.
        writeAttribute(gadget_dir_ / "configs/c.1/bmAttributes", "0x80");
        writeAttribute(gadget_dir_ / "configs/c.1/MaxPower", "100");
        makeDirectory(gadget_dir_ / ("functions/ffs." + instance_));
        std::filesystem::create_directory_symlink(gadget_dir_ / ("functions/ffs." + instance_),
                                                  gadget_dir_ / ("configs/c.1/ffs." + instance_));
        makeDirectory(functionfs_dir_);
        if (mount(instance_.c_str(), functionfs_dir_.c_str(), "functionfs", 0, nullptr) != 0) {
            throw systemError("cannot mount FunctionFS " + instance_ + " at", functionfs_dir_, errno);
        }
        mounted_ = true;
    } catch (...) {
        takeDown();
        throw;
    }
}

ConfigfsGadget::~ConfigfsGadget() {
    takeDown();
}

void ConfigfsGadget::plugIn() {
    writeAttribute(gadget_dir_ / "UDC", udc_);
}

void ConfigfsGadget::pullOut() {
    // Unbinding a gadget that is not bound is refused (ENODEV).
    if (pluggedIn()) writeAttribute(gadget_dir_ / "UDC", "\n");
}

bool ConfigfsGadget::pluggedIn() const {
    std::ifstream file(gadget_dir_ / "UDC");
    std::string bound;
    std::getline(file, bound);
    return !bound.empty();
}

void ConfigfsGadget::takeDown() noexcept {
    std::error_code ec;
    if (std::filesystem::exists(gadget_dir_ / "UDC", ec)) {
        try {
            pullOut();
        } catch (const std::exception&) {
            // Taken down all the same below; configfs refuses what is still bound.
        }
    }
    if (mounted_ && umount(functionfs_dir_.c_str()) == 0) mounted_ = false;
    std::filesystem::remove(functionfs_dir_, ec);
    // configfs removes a directory with its attributes, but not one that holds others.
    std::filesystem::remove(gadget_dir_ / ("configs/c.1/ffs." + instance_), ec);
    rmdir((gadget_dir_ / "configs/c.1").c_str());
    rmdir((gadget_dir_ / ("functions/ffs." + instance_)).c_str());
    rmdir(gadget_dir_.c_str());
}

}  // namespace fx2sim
