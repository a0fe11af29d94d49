// The backup file where POSIX systems have what Windows lacks: a file size limit and symbolic links.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backup_fixture.h"
#include "file_size_limit.h"
#include "platform/paths/path_text.h"
#include "thrown_message.h"

namespace {

TEST_F(Backup, ASaveThatFailsLeavesTheEarlierBackupAloneAndNoNumberedCopy) {
    dir.write("backup.hex", "old\n");
    std::string message;
    {
        const FileSizeLimit limit(10);
        message = thrownMessage([&] { save(); });
    }
    EXPECT_EQ(message, "Failed to write hex file '" + (dir / "backup.hex").string() + "' (File too large)");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"backup.hex"});
    EXPECT_EQ(dir.read("backup.hex"), "old\n");
}

// The file that the link leads to is the earlier backup; its numbered name is beside it.
TEST_F(Backup, ALinkedBackupIsKeptBesideTheFileTheLinkLeadsTo) {
    std::filesystem::create_directory(dir / "kept");
    dir.write("kept/real.hex", "old\n");
    std::filesystem::create_symlink("kept/real.hex", dir / "backup.hex");

    EXPECT_EQ(save(), (dir / "kept/real.1.hex").string());
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "backup.hex"));
    EXPECT_EQ(dir.read("kept/real.1.hex"), "old\n");
    EXPECT_EQ(dir.read("kept/real.hex"), image.hexText());
}

// In a run's folder the numbered name is shown as a name in that folder, as the working directory
// would show it.
TEST_F(Backup, ALinkedBackupInARunsFolderIsNamedFromThatFolder) {
    std::filesystem::create_directory(dir / "kept");
    dir.write("kept/real.hex", "old\n");
    std::filesystem::create_symlink("kept/real.hex", dir / "backup.hex");

    EXPECT_EQ(saveBackup(image, "backup.hex", RunFolder(platform::textOf(dir.path()))), "kept/real.1.hex");
    EXPECT_EQ(dir.read("kept/real.1.hex"), "old\n");
    EXPECT_EQ(dir.read("kept/real.hex"), image.hexText());
}

}  // namespace
