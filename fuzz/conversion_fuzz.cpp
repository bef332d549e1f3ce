// Checks the converted bytes of arbitrary input against a plain restatement of the line rules,
// with the file read in parts of every small size so that breaks fall across part borders.
#include "bytesource.h"
#include "edlfile.h"
#include "edlformat.h"
#include "linelist.h"
#include "linereader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tarnivo;

std::vector<std::string> referenceLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::string line;
        while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n')
            line += bytes[i++];
        if (i < bytes.size() && bytes[i] == '\r')
            ++i;
        if (i < bytes.size() && bytes[i] == '\n')
            ++i;
        lines.push_back(line);
    }
    return lines;
}

std::string referenceConversion(const std::vector<std::string>& lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += lines[i] + std::string(i == 0 ? Edl5HeaderSuffix : Edl5RowSuffix) + "\r\n";
    return out;
}

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "conversion fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the part size and the most lines a part holds; the rest is the file.
    // Inputs that begin with the version 4 header are the interesting ones, so one byte value puts
    // it in front.
    const std::size_t partSize = 1 + data[0] % 16;
    const std::size_t maxLines = 1 + (data[0] / 16) % 8;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] >= 128)
        bytes = std::string(Edl4Header) + bytes;

    const std::vector<std::string> lines = referenceLines(bytes);
    const bool edl4 = lines.size() >= 2 && lines[0] == Edl4Header;
    require(startsAsEdl4(std::string_view(bytes).substr(0, Edl4RecognitionBytes)) == edl4,
            "recognition from the head differs from the rule over all lines");

    BytesInMemory file(bytes);
    require((edlKind(file) == EdlKind::Version4) == edl4, "the kind told differs from the rule over all lines");
    LineReader reader(file, partSize, maxLines);
    std::string written;
    writeEdl5(
        reader,
        [&written](std::span<const std::string_view> pieces) {
            for (std::string_view piece : pieces)
                written += piece;
        },
        [](std::uint64_t) { return true; });
    require(written == referenceConversion(lines), "converted bytes differ from the line rules");
    return 0;
}
