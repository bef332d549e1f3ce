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
        std::string identity;
        int attempt;
        std::string begins, ends;
    } cases[] = {
        {"edit.txt", "i1a2b-b5f3e1c2-7d", 1, "edit.txt.", ".i1a2b-b5f3e1c2-7d"},
        {"edit.txt", "i1a2b-b5f3e1c2-7d", 2, "edit.txt.", ".i1a2b-b5f3e1c2-7d.2"},
        {longName, "d803-i2", 1, std::string(149, 'a') + ".", ".d803-i2"},
        {"\xC3\xA9t\xC3\xA9.txt", "d803-i2", 1, "\xC3\xA9t\xC3\xA9.txt.", ".d803-i2"},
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
    const std::string ofA = keptCopyName("a.txt", "d1-i2", Made, 1), ofB = keptCopyName("b.txt", "d11-i2", Made, 3);
    for (const std::string& name : {ofA, ofB, std::string("notes.d1-i3.txt"), std::string(".tarnivo-x.d1-i4")})
        writeBytes(keptCopiesFolder() / pathFromText(name), "original");

    KeptCopyIndex index;
    EXPECT_EQ(index.copyOf("d1-i2"), keptCopiesFolder() / pathFromText(ofA));
    EXPECT_EQ(index.copyOf("d11-i2"), keptCopiesFolder() / pathFromText(ofB));
    for (const char* none : {"d1-i3", "d1-i4", "d1-i22", "i2"})
        EXPECT_EQ(index.copyOf(none), std::nullopt) << none;
}

} // namespace
} // namespace tarnivo::test
