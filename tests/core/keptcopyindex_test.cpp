// The names kept copies take, and how a later run finds the copy of a file by them.
#include "keptcopyindex.h"
#include "pathtext.h"
#include "testfiles.h"

#include <gtest/gtest.h>

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t StampSize = 17; // 2026-12-16_114110
constexpr std::time_t Made = 1'797'422'400;

TEST(KeptCopyNames, KeepTheFilesNameWithoutSplittingACharacter)
{
    const std::string longName = std::string(149, 'a') + "\xC3\xA9" + "b.txt"; // the é takes bytes 149 and 150
    const struct {
        std::string file;
        FileIdentity identity;
        int attempt;
        std::string begins, ends;
    } cases[] = {
        {"edit.txt", {0x803, 0x1a2b}, 1, "edit.txt.", ".803-1a2b"},
        {"edit.txt", {0x803, 0x1a2b}, 2, "edit.txt.", ".803-1a2b.2"},
        {longName, {1, 2}, 1, std::string(149, 'a') + ".", ".1-2"},
        {"\xC3\xA9t\xC3\xA9.txt", {1, 2}, 1, "\xC3\xA9t\xC3\xA9.txt.", ".1-2"},
    };
    for (const auto& c : cases) {
        const std::string name = keptCopyName(fs::path("folder") / pathFromText(c.file), c.identity, Made, c.attempt);
        EXPECT_EQ(name.size(), c.begins.size() + StampSize + c.ends.size()) << name;
        EXPECT_TRUE(name.starts_with(c.begins)) << name;
        EXPECT_TRUE(name.ends_with(c.ends)) << name;
    }
}

TEST(KeptCopyIndex, FindsTheCopyOfAFileByItsIdentity)
{
    KeptCopiesHome kept;
    fs::create_directories(keptCopiesFolder());
    const std::string ofA = keptCopyName("a.txt", {1, 2}, Made, 1), ofB = keptCopyName("b.txt", {0x11, 0x2}, Made, 3);
    for (const std::string& name : {ofA, ofB, std::string("notes.1-3.txt"), std::string(".tarnivo-x.1-4")})
        writeBytes(keptCopiesFolder() / pathFromText(name), "original");

    const KeptCopyIndex index;
    EXPECT_EQ(index.copyOf({1, 2}), keptCopiesFolder() / pathFromText(ofA));
    EXPECT_EQ(index.copyOf({0x11, 0x2}), keptCopiesFolder() / pathFromText(ofB));
    for (const FileIdentity none : {FileIdentity{1, 3}, FileIdentity{1, 4}, FileIdentity{1, 0x22}, FileIdentity{2, 2}})
        EXPECT_EQ(index.copyOf(none), std::nullopt) << none.device << "-" << none.file;
}

} // namespace
} // namespace tarnivo::test
