// How names are shown in messages: as they stand when they are printable text, quoted otherwise.
#include "pathtext.h"

#include <gtest/gtest.h>

namespace tarnivo::test {
namespace {

TEST(ShownName, QuotesOnlyWhatIsNotPrintableText)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/edits/take 1 (final).txt", "/edits/take 1 (final).txt"},
        {"/edits/caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xAC.txt", "/edits/caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xAC.txt"},
        {"it's\n.txt", "'it'\\''s'$'\\n''.txt'"},
        {"tab\there", "'tab'$'\\t''here'"},
        {"\x7F", "$'\\177'"},
        {"c1\xC2\x85.txt", "'c1'$'\\302\\205''.txt'"},    // a control character beyond ASCII
        {"long\xC0\xAF.txt", "'long'$'\\300\\257''.txt'"}, // an over-long form of /
        {"half\xED\xA0\x80", "'half'$'\\355\\240\\200'"},   // a surrogate
        {"cut\xE2\x80", "'cut'$'\\342\\200'"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(shownName(pathFromText(name)), shown) << name;
}

// Bytes 0xF5 to 0xFF begin no character of UTF-8; U+2028 and U+2029 separate lines. GNU ls
// (--quoting-style=shell-escape, C.UTF-8) quotes all of them.
TEST(ShownName, QuotesBytesThatBeginNoCharacterAndLineSeparators)
{
    const std::pair<std::string, std::string> cases[] = {
        {"x\xF8\x80\x80y", "'x'$'\\370\\200\\200''y'"},
        {"x\xFF\xBF\xBFy", "'x'$'\\377\\277\\277''y'"},
        {"x\xF5\x9B\x9B" "2J", "'x'$'\\365\\233\\233''2J'"}, // 0x9B: CSI where a terminal takes 8-bit controls
        {"a\xE2\x80\xA8" "b", "'a'$'\\342\\200\\250''b'"},
        {"a\xE2\x80\xA9" "b", "'a'$'\\342\\200\\251''b'"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(shownName(pathFromText(name)), shown) << testing::PrintToString(name);
}

} // namespace
} // namespace tarnivo::test
