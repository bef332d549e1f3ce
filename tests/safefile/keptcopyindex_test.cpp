// The names kept copies take, and how a later run finds the copy of a file by them.
#include "keptcopyindex.h"
#include "pathtext.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;
using test::operator<<;

constexpr std::size_t StampSize = 17; // 2026-12-16_114110
constexpr std::time_t Made = 1'797'422'400;

TEST(KeptCopyNames, KeepTheFilesNameWithoutSplittingACharacter)
{
    const std::string longName = std::string(149, 'a') + "\xC3\xA9" + "b.txt"; // the é takes bytes 149 and 150
    const struct {
        std::string file;
        std::string identity;
        int attempt;
        std::string begins, ends;
    } cases[] = {
        {"edit.txt", "i1a2b-b5f3e1c2-7d", 1, "edit.txt.", ".i1a2b-b5f3e1c2-7d"},
        {"edit.txt", "i1a2b-b5f3e1c2-7d", 2, "edit.txt.", ".i1a2b-b5f3e1c2-7d.2"},
        {longName, "d803-i2", 1, std::string(149, 'a') + ".", ".d803-i2"},
        {"\xC3\xA9t\xC3\xA9.txt", "d803-i2", 1, "\xC3\xA9t\xC3\xA9.txt.", ".d803-i2"},
#ifndef _WIN32 // Windows names are UTF-16 and hold no such bytes
        // Bytes that are not UTF-8, in a name as long as names go: kept as they are, as many as any.
        {std::string(255, '\x80'), "d803-i2", 1, std::string(150, '\x80') + ".", ".d803-i2"},
        {std::string(148, 'a') + "\xF0\x9F\x8E\xAC" + std::string(103, '\xFF'), "d803-i2", 1, std::string(148, 'a') + ".",
         ".d803-i2"},
#endif
    };
    for (const auto& c : cases) {
        const std::string name = keptCopyName(fs::path("folder") / pathFromText(c.file), c.identity, Made, c.attempt);
        EXPECT_EQ(name.size(), c.begins.size() + StampSize + c.ends.size()) << name;
        EXPECT_TRUE(name.starts_with(c.begins)) << name;
        EXPECT_TRUE(name.ends_with(c.ends)) << name;
    }
}

// The longest name: a long file name, and every part an identity can have at its longest.
TEST(KeptCopyNames, StayWithinWhatFileSystemsAllow)
{
    const std::string longest = "dffffffffffffffff-iffffffffffffffff-hffffffffffffffff-pffffffffffffffff";
    EXPECT_LE(keptCopyName(std::string(255, 'a'), longest, Made, 100).size(), 255u);
}

// Which file a copy is told of for: its identity as a copy's name carries it (as release 1.0.0.0
// wrote it, or with its path), the identity of the file met, and what the file is told.
struct Met {
    const char* name;
    const char* copy;
    const char* file;
    const char* told; // "certain", "possible" or "none"
};

class KeptCopyIndexMeeting : public testing::TestWithParam<Met> {};

TEST_P(KeptCopyIndexMeeting, TellsACopyByMoreThanANumberThatCanBeReused)
{
    KeptCopiesHome kept;
    fs::create_directories(keptCopiesFolder());
    const fs::path copy = keptCopiesFolder() / keptCopyName("edit.txt", GetParam().copy, Made, 2);
    writeBytes(copy, "original");

    KeptCopyIndex index;
    const std::optional<FoundCopy> found = index.copyOf(GetParam().file);
    EXPECT_EQ(found ? (found->certain ? "certain" : "possible") : "none", std::string(GetParam().told));
    if (found) {
        EXPECT_EQ(found->path, copy);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Identities, KeptCopyIndexMeeting,
    testing::Values(
        // Inode number and birth: the same file wherever it is reached, another once the number is reused.
        Met{"BornThenAndReachedElsewhere", "i2-b5e-d3", "i2-b5e-d3-p7", "certain"},
        Met{"BornAnotherTime", "i2-b5e-d3-p1", "i2-b5e-d4-p1", "none"},
        // A file handle lasts across device numbers, and tells a reused inode number.
        Met{"OfTheSameHandleOnAnotherDevice", "d1-i2-ha9-p1", "d5-i2-ha9-p7", "certain"},
        Met{"OfAnotherHandleAtTheSamePath", "d1-i2-ha9-p1", "d1-i2-ha8-p1", "none"},
        // Without either, the number and the path tell, whatever the device is numbered now.
        Met{"AtTheSamePathOnAnotherDevice", "d1-i2-p1", "d5-i2-p1", "certain"},
        Met{"AtAnotherPath", "d1-i2-p1", "d1-i2-p7", "possible"},
        Met{"OfAnotherNumber", "d1-i2-p1", "d1-i3-p1", "none"},
        Met{"OfANumberBeginningAlike", "d1-i2-p1", "d1-i22-p1", "none"},
        Met{"OnAVolumeAtTheSamePath", "v1-f2-p1", "v1-f2-p1", "certain"},
        Met{"OnAVolumeAtAnotherPath", "v1-f2-p1", "v1-f2-p7", "possible"},
        Met{"OnAnotherVolume", "v1-f2-p1", "v9-f2-p1", "none"},
        // Release 1.0.0.0 kept no path: its device and number tell, as they told then.
        Met{"MadeByTheFirstReleaseOnTheDevice", "d1-i2", "d1-i2-ha9-p1", "certain"},
        Met{"MadeByTheFirstReleaseOnAnotherDevice", "d1-i2", "d5-i2-ha9-p1", "none"},
        Met{"MadeByTheFirstReleaseOnTheVolume", "v1-f2", "v1-f2-p1", "certain"}),
    ByName());

TEST(KeptCopyIndex, TellsACertainCopyBeforeOneThatMayBe)
{
    KeptCopiesHome kept;
    fs::create_directories(keptCopiesFolder());
    const fs::path elsewhere = keptCopiesFolder() / keptCopyName("a.txt", "v1-f2-p7", Made, 1),
                   here = keptCopiesFolder() / keptCopyName("b.txt", "v1-f2-p1", Made, 1);
    for (const fs::path& copy : {elsewhere, here})
        writeBytes(copy, "original");

    KeptCopyIndex index;
    const std::optional<FoundCopy> found = index.copyOf("v1-f2-p1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, here);
    EXPECT_TRUE(found->certain);
}

TEST(KeptCopyIndex, TakesNoOtherFileForACopy)
{
    KeptCopiesHome kept;
    fs::create_directories(keptCopiesFolder());
    for (const char* name : {"notes.d1-i2.txt", ".tarnivo-x.d1-i2", "2026-12-16_114110.d1-i2"})
        writeBytes(keptCopiesFolder() / name, "original");

    KeptCopyIndex index;
    EXPECT_FALSE(index.copyOf("d1-i2"));
}

} // namespace
} // namespace tarnivo::test
