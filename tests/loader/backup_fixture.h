#pragma once

// A 16-byte image and a folder for its backup, for the tests of the backup file.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "image/hex_image.h"
#include "procedures/backup_file.h"
#include "temp_dir.h"

class Backup : public testing::Test {
protected:
    Backup() : image(16, 0) {
        image.setSize(16);
        for (uint32_t i = 0; i < 16; i++) {
            image[i] = static_cast<uint8_t>(i);
        }
    }

    std::string save() {
        return saveBackup(image, (dir / "backup.hex").string().c_str(), RunFolder::workingDirectory());
    }

    test_support::TempDir dir;
    HexImage image;
};
