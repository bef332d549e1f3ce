// Files through the whole path (read, recognise, convert, write), compared byte for byte.
#include "edlformat.h"
#include "edlreplacement.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <fstream>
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
    EXPECT_EQ(questions.outcomes, std::vector<std::string>{"0 Skipped: already in a later layout"});
}

struct KindCase {
    const char* name;
    std::string input;
    EdlKind kind;
};

std::ostream& operator<<(std::ostream& out, const KindCase& c)
{
    return out << c.name;
}

class Recognition : public testing::TestWithParam<KindCase> {};

// A file in a later layout is left alone as any other file that is not a version 4 EDL, asked
// about in the same words, and said to be in a later layout where its header shows it.
TEST_P(Recognition, TellsWhatTheFirstLineSaysTheFileIs)
{
    const KindCase& c = GetParam();
    TempFolder folder;
    const auto file = folder.file("edit.txt", c.input);
    EXPECT_EQ(edlKindOfFile(file), c.kind);
    if (c.kind == EdlKind::Version4)
        return;
    ScriptedQuestions questions;
    RunConversion({file}, questions);
    EXPECT_EQ(readBytes(file), c.input);
    EXPECT_EQ(questions.asked, std::vector{file});
    EXPECT_EQ(questions.outcomes, std::vector<std::string>{std::string("0 Skipped: ") +
                                                           (c.kind == EdlKind::Later ? "already in a later layout"
                                                                                     : "not a version 4 EDL")});
}

const std::string H30 = H5 + ";\"FirstChannel\";\"Channels\"";
// As another program writes the 28 columns: a blank after some semicolons, tabs, rows unpadded.
std::string withBlanks(std::string header)
{
    header.replace(header.find(";\"FadeTimeIn\""), 1, "; ");
    header.replace(header.find(";\"PlayPitch\""), 1, ";\t");
    return " " + header + " ";
}

INSTANTIATE_TEST_SUITE_P(
    EdlKinds, Recognition,
    testing::Values(
        KindCase{"Version4", H + "\r\n1;a\r\n", EdlKind::Version4},
        KindCase{"Version5", H5 + "\r\n1;a" + R + "\r\n", EdlKind::Later},
        KindCase{"ThirtyColumnsWithLf", H30 + "\n1; 1; 0.0000; VIDEO; 0; 0\n", EdlKind::Later},
        KindCase{"BlanksAroundNames", withBlanks(H5) + "\r\n1;0;914.5578794572;VIDEO;FALSE\r\n", EdlKind::Later},
        KindCase{"LaterHeaderAlone", H30, EdlKind::Later},
        KindCase{"LaterHeaderWithCr", H5 + "\r", EdlKind::Later},
        KindCase{"TwentyNineColumns", H5 + ";\"FirstChannel\"\r\n1;a\r\n", EdlKind::Other},
        KindCase{"ThirtyOneColumns", H30 + ";\"Extra\"\r\n1;a\r\n", EdlKind::Other},
        KindCase{"ALaterNameInAnotherCase", H + ";\"playpitch\";\"LockPitch\"\r\n1;a\r\n", EdlKind::Other},
        KindCase{"ABlankInsideAName", H + ";\"Play Pitch\";\"LockPitch\"\r\n1;a\r\n", EdlKind::Other},
        KindCase{"AnotherLastName", H5 + ";\"FirstChannel\";\"Channel\"\r\n", EdlKind::Other},
        KindCase{"TheNamesUnquoted", "ID;Track" + H5.substr(std::string("\"ID\";\"Track\"").size()), EdlKind::Other},
        KindCase{"PastTheRecognisedBytes", std::string(LaterEdlRecognitionBytes, ' ') + H5, EdlKind::Other},
        KindCase{"Version4HeaderAlone", H + "\r\n", EdlKind::Other},
        KindCase{"Empty", "", EdlKind::Other}),
    ByName());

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

// How many bytes this process has read so far, as the system counts them.
std::uint64_t bytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value && key != "rchar:") {
    }
    return value;
}

// Recognising a file reads no more than its first bytes, however large it is (a video dropped
// among EDLs): --check is asked of many such files.
TEST(Recognition, ReadsOnlyAFilesFirstBytes)
{
    TempFolder folder;
    const auto video = folder.file("video.bin", std::string(4 << 20, '\x7f'));
    const std::uint64_t before = bytesReadSoFar();
    bytesReadSoFar(); // what a look costs, counted once more below
    EXPECT_EQ(edlKindOfFile(video), EdlKind::Other);
    const std::uint64_t read = bytesReadSoFar() - before;
    EXPECT_LE(read, 8192u);
}

// A file's first bytes are read once for its recognition and its conversion both: whatever the
// file's size against that first read, and however the reads that follow fall across it, they
// give the file's bytes where they are, and nothing at and past its end.
TEST(InputFileBytes, GiveTheFileWhereverReadsFallAcrossItsFirstBytes)
{
    constexpr std::size_t head = InputFileBytes::HeadSize;
    TempFolder folder;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1023}, std::size_t{1024}, head - 1, head,
                                   head + 1, 3 * head + 5}) {
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>('a' + i % 23 + i / 4096 % 3);
        const auto file = folder.file("file.bin", content);
        // Recognised through its first kilobyte, then read as the conversion reads: parts of
        // `part` bytes from the start, one more read at the end.
        for (const std::size_t part : {std::size_t{1}, std::size_t{1000}, head - 1, head + 7, 4 * head}) {
            if (part == 1 && size > 2 * head)
                continue; // a byte at a time over the whole file only where it is small
            InputFile input(file);
            InputFileBytes bytes(input, head);
            char first[1024];
            const std::size_t recognised = bytes.readAt(0, first, sizeof first);
            EXPECT_EQ(std::string(first, recognised), content.substr(0, sizeof first)) << size << " bytes";
            std::string read, buffer(part, '\0');
            for (std::size_t count; (count = bytes.readAt(read.size(), buffer.data(), part)) > 0;)
                read.append(buffer, 0, count);
            EXPECT_TRUE(read == content) << size << " bytes in parts of " << part;
            EXPECT_EQ(bytes.readAt(size, buffer.data(), part), 0u);
            EXPECT_EQ(bytes.readAt(size + 1, buffer.data(), part), 0u);
        }
        // Reads that skip about, as no reader of ours does, still find the bytes where they are.
        InputFile input(file);
        InputFileBytes bytes(input, head);
        std::string buffer(head, '\0');
        for (const std::size_t at : {std::size_t{0}, size / 2, std::size_t{3}, size > 0 ? size - 1 : 0}) {
            const std::size_t count = bytes.readAt(at, buffer.data(), buffer.size());
            EXPECT_EQ(buffer.substr(0, count), content.substr(std::min(at, size), head)) << size << " bytes at " << at;
        }
    }
}

} // namespace
} // namespace tarnivo::test
