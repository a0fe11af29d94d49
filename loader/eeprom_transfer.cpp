#include "eeprom_transfer.h"

#include <algorithm>
#include <cstdio>

#include "fx2_constants.h"

void uploadEepromBlockFromTarget(Libusb::Device device, uint16_t startingAddress, uint16_t length,
                                 uint8_t* eeprom, EepromSize eepromSize) {
    device->controlTransfer(bmREQUEST_VENDOR_IN, eepromSize, startingAddress, 0, eeprom, length);
}

void downloadEepromBlockToTarget(Libusb::Device device, uint16_t startingAddress, uint16_t length,
                                 const uint8_t* eeprom, EepromSize eepromSize) {
    // libusb takes one non-const buffer for both directions; an OUT transfer only reads it.
    device->controlTransfer(bmREQUEST_VENDOR_OUT, eepromSize, startingAddress, 0,
                            const_cast<uint8_t*>(eeprom), length);
}

void uploadEepromFromTarget(Libusb::Device device, HexImage& eeprom_image, EepromSize eepromSize) {
    uint16_t address = 0;
    uint8_t* eeprom = eeprom_image.toArray();
    auto remaining = static_cast<uint16_t>(eeprom_image.getSize());
    while (remaining != 0) {
        const auto blockSize = static_cast<uint16_t>(std::min<uint32_t>(remaining, MAX_EP0_PACKET_SIZE));
        uploadEepromBlockFromTarget(device, address, blockSize, eeprom, eepromSize);
        address = static_cast<uint16_t>(address + blockSize);
        eeprom += blockSize;
        remaining = static_cast<uint16_t>(remaining - blockSize);
    }
}

void downloadEepromToTarget(Libusb::Device device, HexImage& eeprom_image, EepromSize eepromSize) {
    std::printf("Programming\n");
    uint32_t count = 0;
    uint16_t address = 0;
    const uint8_t* eeprom = eeprom_image.toArray();
    auto remaining = static_cast<uint16_t>(eeprom_image.getSize());
    while (remaining != 0) {
        const auto blockSize = static_cast<uint16_t>(std::min<uint32_t>(remaining, MAX_EP0_PACKET_SIZE));
        downloadEepromBlockToTarget(device, address, blockSize, eeprom, eepromSize);
        address = static_cast<uint16_t>(address + blockSize);
        eeprom += blockSize;
        remaining = static_cast<uint16_t>(remaining - blockSize);

        count++;
        if (count <= 49) {
            std::putchar('.');
        } else {
            std::putchar('\n');
            count = 0;
        }
        // Each mark shows as its block completes, so a slow or stuck write is visible.
        std::fflush(stdout);
    }
    std::putchar('\n');
}
