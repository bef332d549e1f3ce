// How a row's path is shortened where it does not fit, measured here in characters.
#include "shortenedpath.h"
#include "tables.h"

#include <gtest/gtest.h>

namespace tarnivo::test {
namespace {

using test::operator<<;

struct ShortenedCase {
    const char* name;
    std::u16string path; // with "/" for the system's separator
    std::size_t width;   // in characters
    std::u16string shown;
};

#ifdef _WIN32
constexpr char16_t Separator = u'\\';
#else
constexpr char16_t Separator = u'/';
#endif

std::u16string native(std::u16string path)
{
    for (char16_t& c : path)
        c = c == u'/' ? Separator : c;
    return path;
}

class ShortenedPath : public testing::TestWithParam<ShortenedCase> {};

TEST_P(ShortenedPath, KeepsTheNameAndTheNearestFolders)
{
    const ShortenedCase& c = GetParam();
    const std::u16string shown = shortenedPath<char16_t>(
        native(c.path), u"...", [&](std::u16string_view text) { return text.size() <= c.width; });
    EXPECT_EQ(shown, native(c.shown));
    EXPECT_LE(shown.size(), std::max(c.width, std::size_t(3)));
}

const ShortenedCase ShortenedCases[] = {
    {"WholeWhenItFits", u"/Edits/edit v1.txt", 18, u"/Edits/edit v1.txt"},
    // Two reels' files whose paths differ in the middle stay apart.
    {"FirstReel", u"/Edits/Harbour reel 1/scene 4/edit v1.txt", 38, u".../Harbour reel 1/scene 4/edit v1.txt"},
    {"SecondReel", u"/Edits/Harbour reel 2/scene 4/edit v1.txt", 38, u".../Harbour reel 2/scene 4/edit v1.txt"},
    {"WholeFoldersOnly", u"/Edits/Harbour reel 2/scene 4/edit v1.txt", 37, u".../scene 4/edit v1.txt"},
    {"TheNameAlone", u"/Edits/Harbour reel 2/scene 4/edit v1.txt", 15, u".../edit v1.txt"},
    {"TheNamesEnd", u"/Edits/interview, second camera.txt", 12, u"...amera.txt"},
    {"NeverHalfAPair", u"/Edits/take \U0001F3AC.txt", 8, u"....txt"},
};

INSTANTIATE_TEST_SUITE_P(Rows, ShortenedPath, testing::ValuesIn(ShortenedCases), ByName());

} // namespace
} // namespace tarnivo::test
