// Files through the whole path (read, recognise, convert, write), compared byte for byte.
#include "edlformat.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <optional>

namespace tarnivo::test {
namespace {

const std::string H(Edl4Header);
const std::string H5 = H + std::string(Edl5HeaderSuffix);
const std::string R(Edl5RowSuffix);

struct ByteCase {
    const char* name;
    std::string input;
    std::optional<std::string> converted; // nothing: not a version 4 EDL, left untouched
};

std::ostream& operator<<(std::ostream& out, const ByteCase& c)
{
    return out << c.name;
}

class ConversionBytes : public testing::TestWithParam<ByteCase> {};

TEST_P(ConversionBytes, WritesExactlyTheConvertedBytesOrLeavesTheFileAlone)
{
    const ByteCase& c = GetParam();
    TempFolder folder;
    const auto file = folder.file("edit.txt", c.input);
    ScriptedQuestions questions;
    RunConversion({file}, questions);

    EXPECT_EQ(readBytes(file), c.converted.value_or(c.input));
    EXPECT_EQ(questions.asked.size(), c.converted ? 0u : 1u);
    EXPECT_EQ(questions.doneShown, 1);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"edit.txt"});
}

const std::string Nul("a\0b", 3);

INSTANTIATE_TEST_SUITE_P(
    LineBreaks, ConversionBytes,
    testing::Values(
        ByteCase{"CrLfThroughout", H + "\r\n1;a\r\n2;b\r\n", H5 + "\r\n1;a" + R + "\r\n2;b" + R + "\r\n"},
        ByteCase{"LfOnly", H + "\n1;a\n2;b\n", H5 + "\r\n1;a" + R + "\r\n2;b" + R + "\r\n"},
        ByteCase{"LoneCr", H + "\r1;a\r2;b\r", H5 + "\r\n1;a" + R + "\r\n2;b" + R + "\r\n"},
        ByteCase{"LfCrEndsTwoLines", H + "\r\n1;a\n\r2;b", H5 + "\r\n1;a" + R + "\r\n" + R + "\r\n2;b" + R + "\r\n"},
        ByteCase{"NoFinalBreak", H + "\r\n1;a\r\n2;b", H5 + "\r\n1;a" + R + "\r\n2;b" + R + "\r\n"},
        ByteCase{"FinalEmptyLine", H + "\r\n1;a\r\n\r\n", H5 + "\r\n1;a" + R + "\r\n" + R + "\r\n"},
        ByteCase{"EmptyLinesInside", H + "\r\n\r\n\r\n1;a\r\n", H5 + "\r\n" + R + "\r\n" + R + "\r\n1;a" + R + "\r\n"},
        ByteCase{"OnlyAnEmptyRow", H + "\r\r", H5 + "\r\n" + R + "\r\n"},
        ByteCase{"ZeroAndHighBytesKept", H + "\r\n" + Nul + "\x80\xff\r\n", H5 + "\r\n" + Nul + "\x80\xff" + R + "\r\n"}),
    testing::PrintToStringParamName());

INSTANTIATE_TEST_SUITE_P(
    NotVersion4, ConversionBytes,
    testing::Values(ByteCase{"Empty", "", std::nullopt},
                    ByteCase{"HeaderOnly", H, std::nullopt},
                    ByteCase{"HeaderOnlyWithBreak", H + "\r\n", std::nullopt},
                    ByteCase{"ByteOrderMark", "\xEF\xBB\xBF" + H + "\r\n1;a\r\n", std::nullopt},
                    ByteCase{"BlankAddedAtEnd", H + " \r\n1;a\r\n", std::nullopt},
                    ByteCase{"OtherLetterCase", "\"id\"" + H.substr(4) + "\r\n1;a\r\n", std::nullopt},
                    ByteCase{"AlreadyConverted", H5 + "\r\n1;a" + R + "\r\n", std::nullopt},
                    ByteCase{"HeaderCutShort", H.substr(0, 200) + "\r\n1;a\r\n", std::nullopt}),
    testing::PrintToStringParamName());

TEST(ConversionBytes, LaterLayoutExportedByTheEditorIsLeftAlone)
{
    TempFolder folder;
    const std::string real = readBytes(TARNIVO_TEST_DATA "/edl-30-columns.txt");
    const auto file = folder.file("project.txt", real);
    ScriptedQuestions questions;
    RunConversion({file}, questions);
    EXPECT_EQ(readBytes(file), real);
    EXPECT_EQ(questions.asked, std::vector{file});
}

// Files are read a megabyte at a time: lines and breaks that cross those borders must come out
// as if the file were read whole.
TEST(ConversionBytes, LinesAndBreaksAcrossReadBordersAreKept)
{
    constexpr std::size_t part = 1 << 20;
    const std::size_t firstRowFill = part - H.size() - 2 - 1; // its CR is the last byte of the first part
    const std::string longRow(part * 5 / 2, 'x');
    const std::string input = H + "\r\n" + std::string(firstRowFill, 'a') + "\r\n" + "b\r" + std::string(part - 2, 'c') +
                              "\r\r\n" + longRow + "\n" + "tail";
    const std::string expected = H5 + "\r\n" + std::string(firstRowFill, 'a') + R + "\r\n" + "b" + R + "\r\n" +
                                 std::string(part - 2, 'c') + R + "\r\n" + R + "\r\n" + longRow + R + "\r\n" + "tail" +
                                 R + "\r\n";
    TempFolder folder;
    const auto file = folder.file("large.txt", input);
    // A last row with no break whose end falls on a read border.
    const std::string lastRow(3 * part - H.size() - 2, 'y');
    const auto endsLong = folder.file("ends-long.txt", H + "\r\n" + lastRow);
    ScriptedQuestions questions;
    RunConversion({file, endsLong}, questions);
    EXPECT_TRUE(readBytes(file) == expected);
    EXPECT_TRUE(readBytes(endsLong) == H5 + "\r\n" + lastRow + R + "\r\n");
}

} // namespace
} // namespace tarnivo::test
