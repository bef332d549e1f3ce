// The line reader at its own interface, over bytes in memory: every place where a read may end,
// and parts of every tiny size, must give the same lines as one read of the whole.
#include "bytesource.h"
#include "linereader.h"
#include "tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace tarnivo::test {
namespace {

using test::operator<<;

// Bytes whose reads end at `cut` as well as at the end, as a file being written may give them.
class CutSource : public ByteSource {
public:
    CutSource(std::string_view bytes, std::size_t cut) : bytes_(bytes), cut_(cut) {}

    std::uint64_t size() const override { return bytes_.size(); }
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t count) override
    {
        const auto at = static_cast<std::size_t>(offset);
        if (at >= bytes_.size())
            return 0;
        const std::size_t end = at < cut_ ? cut_ : bytes_.size();
        return bytes_.copy(buffer, std::min(count, end - at), at);
    }

private:
    std::string_view bytes_;
    std::size_t cut_;
};

// Every line the reader hands out, as LineList writes it back (CR LF after each closed line), and
// checks that the offset only grows and ends at the size.
std::string readAll(ByteSource& source, std::size_t partSize, std::size_t maxLines)
{
    LineReader reader(source, partSize, maxLines);
    std::string written;
    std::uint64_t offset = 0;
    for (LineList lines = reader.next(); !lines.empty(); lines = reader.next()) {
        lines.writeTo([&written](std::span<const std::string_view> pieces) {
            for (std::string_view piece : pieces)
                written += piece;
        });
        EXPECT_GE(reader.offset(), offset);
        offset = reader.offset();
    }
    EXPECT_EQ(reader.offset(), source.size());
    return written;
}

struct LineCase {
    const char* name;
    std::string bytes;
    std::string lines; // as written back
};

class LineReaderSplits : public testing::TestWithParam<LineCase> {};

TEST_P(LineReaderSplits, GiveTheLinesOfOneWholeRead)
{
    const LineCase& c = GetParam();
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
        CutSource source(c.bytes, cut);
        EXPECT_EQ(readAll(source, LineReader::DefaultPartSize, LineReader::DefaultMaxLines), c.lines) << "cut at " << cut;
    }
    constexpr std::size_t Unbounded = std::numeric_limits<std::size_t>::max();
    for (std::size_t partSize = 1; partSize <= c.bytes.size() + 1; ++partSize)
        for (std::size_t maxLines : {std::size_t{1}, std::size_t{2}, Unbounded}) {
            BytesInMemory source(c.bytes);
            EXPECT_EQ(readAll(source, partSize, maxLines), c.lines)
                << "parts of " << partSize << " bytes, "
                << (maxLines == Unbounded ? std::string("any number of") : std::to_string(maxLines) + " at most")
                << " lines";
        }
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, LineReaderSplits,
    testing::Values(LineCase{"Empty", "", ""},
                    LineCase{"CrLf", "ab\r\ncd\r\n", "ab\r\ncd\r\n"},
                    LineCase{"LoneLf", "ab\ncd\n", "ab\r\ncd\r\n"},
                    LineCase{"LoneCr", "ab\rcd\r", "ab\r\ncd\r\n"},
                    LineCase{"LfCrEndsTwoLines", "ab\n\rcd", "ab\r\n\r\ncd\r\n"},
                    LineCase{"CrBeforeCrLfEndsTwoLines", "ab\r\r\ncd", "ab\r\n\r\ncd\r\n"},
                    LineCase{"NoFinalBreak", "ab\r\ncd", "ab\r\ncd\r\n"},
                    LineCase{"OnlyBreaks", "\r\n\n\r\r\n", "\r\n\r\n\r\n\r\n"},
                    LineCase{"OneByte", "a", "a\r\n"},
                    LineCase{"LineLongerThanParts", "abcdefghij\r\nk", "abcdefghij\r\nk\r\n"},
                    LineCase{"ZeroBytesKept", std::string("a\0b\r\n\0", 6), std::string("a\0b\r\n\0\r\n", 8)}),
    ByName());

} // namespace
} // namespace tarnivo::test
