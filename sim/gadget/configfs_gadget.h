#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace fx2sim {

// A USB gadget made in the kernel's configfs (/sys/kernel/config/usb_gadget/<name>): the
// device's identity, one configuration, and in it one FunctionFS function whose file system is
// mounted at functionFsDir(). The function's program writes its descriptors to ep0 there; then
// plugIn() binds the gadget to a UDC, and the host behind that controller enumerates it.
class ConfigfsGadget {
public:
    struct Identity {
        std::uint16_t vid = 0;
        std::uint16_t pid = 0;
        // In BCD, which configfs insists on: the FX2's own release, 0xA001, cannot be given.
        std::uint16_t release = 0;
        std::uint8_t device_class = 0;
    };

    // Throws std::runtime_error with the path and the system's reason when a step fails; what
    // was made before is taken down again.
    ConfigfsGadget(const std::string& name, const Identity& identity, std::string udc);
    // Unplugs the gadget, unmounts its FunctionFS and removes it from configfs. The function's
    // ep0 must have been closed by then.
    ~ConfigfsGadget();
    ConfigfsGadget(const ConfigfsGadget&) = delete;
    ConfigfsGadget& operator=(const ConfigfsGadget&) = delete;

    const std::filesystem::path& functionFsDir() const { return functionfs_dir_; }

    // Binds the gadget to its UDC or unbinds it (unless it is unbound already), as plugging the
    // board in or pulling it out. Throws std::runtime_error when the kernel refuses.
    void plugIn();
    void pullOut();
    // Whether it is bound now, as configfs tells.
    bool pluggedIn() const;

private:
    void takeDown() noexcept;

    std::filesystem::path gadget_dir_;
    std::filesystem::path functionfs_dir_;
    std::string instance_;
    std::string udc_;
    bool mounted_ = false;
};

}  // namespace fx2sim
