// hexconv's command line on what POSIX file systems have and Windows' lack: names that differ
// only in case, symbolic links, permissions and the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "cli_text.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessResult;

using namespace hexconv_test;

// A.HEX is not ".hex", so it goes to HEX, whose name A.hex differs only in case; and a mask's
// case is the names' own.
TEST_F(HexconvCli, NamesThatDifferOnlyInCase) {
    dir.write("a.hex", kHex);
    dir.write("A.HEX", kHex);
    // The mask matches neither file because its letters are compared exactly. For A.HEX the output
    // would be A.hex, which is on disk under neither spelling here, so that refusal rests on
    // comparing names without regard to case.
    const RefusedCase cases[] = {
        {{"*.HEx"}, kBanner + error("input file \"*.HEx\" not found")},
        {{"A.HEX"}, kBanner + error("output file must not equal to input file")},
    };
    for (const auto& c : cases) {
        const ProcessResult r = run(c.args);
        EXPECT_EQ(r.out, c.out) << c.args.back();
        EXPECT_EQ(r.exit_status, 255) << c.args.back();
        // Upper case sorts before lower case in a plain byte comparison, hence A.HEX comes first.
        EXPECT_EQ(entries(), (std::vector<std::string>{"A.HEX", "a.hex"})) << c.args.back();
    }
    EXPECT_EQ(dir.read("a.hex"), kHex);
    EXPECT_EQ(dir.read("A.HEX"), kHex);
}

TEST_F(HexconvCli, OutputThatIsTheInputThroughALinkIsRefused) {
    dir.write("a.bin", kBin);
    // The target is relative to the link's own folder, so link.hex leads to a.bin. The two names
    // differ as text; comparing names alone would let the conversion write over its own input.
    fs::create_symlink("a.bin", dir / "link.hex");
    const ProcessResult r = run({"a.bin", "-o=link.hex"});
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.out, kBanner + error("output file must not equal to input file"));
    EXPECT_EQ(dir.read("a.bin"), kBin);
}

TEST_F(HexconvCli, ExistingOutputIsReplacedWithUsualPermissions) {
    dir.write("a.hex", kHex);
    // Longer than the new contents, so a tail left over from writing in place without truncating
    // would show.
    dir.write("a.bin", "older and longer contents");
    const ProcessResult r = run({"a.hex", "-s"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(dir.read("a.bin"), kBin);
    // The umask can only be read by setting it, so the second call puts it back at once. The
    // converter ran earlier, under this same mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 this expects 0644. A private temporary file of mode 0600 moved into place
    // would fail here.
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir / "a.bin").permissions()), 0666 & ~mask);
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.bin", "a.hex"}));
}

TEST_F(HexconvCli, MaskOutputFolderThatIsNoFolderIsRefused) {
    fs::create_directory(dir / "in");
    fs::create_directory(dir / "out");
    dir.write("in/a.hex", kHex);
    dir.write("in/b.hex", kHex);
    dir.write("file.txt", "not a folder");
    // A link whose target does not exist counts as a folder not found, unlike file.txt, which
    // exists but is no folder.
    fs::create_symlink("nowhere", dir / "dangling");
    const RefusedCase cases[] = {
        {{"in/*.hex", "-o=missing"}, kBanner + error("output folder \"missing\" not found")},
        {{"in/*.hex", "-o=out/name.xyz"}, kBanner + error("output folder \"out/name.xyz\" not found")},
        {{"in/*.hex", "-o=../rt"}, kBanner + error("output folder \"../rt\" not found")},
        {{"in/*.hex", "-o=dangling"}, kBanner + error("output folder \"dangling\" not found")},
        {{"in/*.hex", "-s", "-o=file.txt"}, error("output folder \"file.txt\" is not a folder")},
        {{"in/*.hex", "-o=in/a.hex"}, kBanner + error("output folder \"in/a.hex\" is not a folder")},
    };
    // The snapshot holds names, not contents, so file.txt is read separately at the end.
    const std::vector<std::string> before = entries();
    for (const auto& c : cases) {
        const ProcessResult r = run(c.args);
        EXPECT_EQ(r.exit_status, 255) << c.args.back();
        EXPECT_EQ(r.out, c.out) << c.args.back();
        EXPECT_EQ(entries(), before) << c.args.back();
    }
    EXPECT_EQ(dir.read("file.txt"), "not a folder");
}

// An unreadable input must not cost the older file that carries the output's name.
TEST_F(HexconvCli, InputThroughADanglingLinkKeepsTheOlderOutput) {
    // The name is present in the folder, so the input passes the lookup and fails on opening:
    // status 254, not the 255 of a refused command line.
    fs::create_symlink("nowhere.hex", dir / "dangling.hex");
    dir.write("dangling.bin", "older output");
    const ProcessResult r = run({"dangling.hex"});
    EXPECT_EQ(r.exit_status, 254);
    EXPECT_EQ(r.out, kBanner + error("Unable to open file \"dangling.hex\": No such file or directory"));
    EXPECT_EQ(dir.read("dangling.bin"), "older output");
    EXPECT_EQ(entries(), (std::vector<std::string>{"dangling.bin", "dangling.hex"}));
}

}  // namespace
