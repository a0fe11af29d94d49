// Build step: writes the udev rules for vantrel's boards to the file named on the command line.
#include <cstdio>
#include <string>

#include "fx2/usb_ids.h"
#include "udev_rules.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_udev_rules <rules file>\n");
        return 1;
    }
    const std::string rules = udevRules(usbIds);
    FILE* file = std::fopen(argv[1], "w");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(rules.data(), 1, rules.size(), file) == rules.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
