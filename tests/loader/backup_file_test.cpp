#include "procedures/backup_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backup_fixture.h"
#include "platform/files/file_system.h"
#include "temp_dir.h"
#include "thrown_message.h"

namespace {

TEST(BackupFile, NumberedNameGoesBeforeTheExtension) {
    const struct {
        const char* path;
        unsigned number;
        const char* numbered;
    } cases[] = {
        {"saved_eeprom_image.hex", 1, "saved_eeprom_image.1.hex"},
        {"dir/name.hex", 12, "dir/name.12.hex"},
        {"a.b.hex", 2, "a.b.2.hex"},
        {"backup", 3, "backup.3"},
        {"/abs/.hidden", 1, "/abs/.hidden.1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numberedName(c.path, c.number), c.numbered) << c.path;
    }
}

// An earlier backup with other contents is kept under the first free number; one that holds
// the same text is simply replaced.
TEST_F(Backup, KeepsAnEarlierBackupWithOtherContentsUnderTheFirstFreeNumber) {
    // As the file holds it: with the system's line ends.
    const std::string same = platform::textFileBytes(image.hexText());
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> earlier;  // file name, contents
        std::string kept;                                          // file name or empty
        std::vector<std::string> files_after;
    } cases[] = {
        {"no earlier backup", {}, "", {"backup.hex"}},
        {"same contents", {{"backup.hex", same}}, "", {"backup.hex"}},
        {"other contents", {{"backup.hex", "old\n"}}, "backup.1.hex", {"backup.1.hex", "backup.hex"}},
        {"a gap in the numbers",
         {{"backup.hex", "old\n"}, {"backup.1.hex", "first\n"}, {"backup.3.hex", "third\n"}},
         "backup.2.hex",
         {"backup.1.hex", "backup.2.hex", "backup.3.hex", "backup.hex"}},
        {"same size, other text",
         {{"backup.hex", std::string(same.size(), 'x')}},
         "backup.1.hex",
         {"backup.1.hex", "backup.hex"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& name : dir.names()) {
            std::filesystem::remove(dir / name);
        }
        for (const auto& [name, contents] : c.earlier) {
            dir.write(name, contents);
        }

        const std::string kept = save();

        EXPECT_EQ(kept, c.kept.empty() ? "" : (dir / c.kept).string());
        EXPECT_EQ(dir.names(), c.files_after);
        EXPECT_EQ(dir.read("backup.hex"), same);
        if (!c.kept.empty()) {
            EXPECT_EQ(dir.read(c.kept), c.earlier.front().second);
        }
    }
}

}  // namespace
