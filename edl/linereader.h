#pragma once

#include "linelist.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tarnivo {

class InputFile;

// Reads a file's lines a part at a time, so that a file of any size is converted in little
// memory. Each part holds whole lines only: a line that crosses the end of a read is carried into
// the next part, and so is an LF that completes a CR LF break split between two reads.
class LineReader {
public:
    static constexpr std::size_t DefaultPartSize = 1 << 20;

    explicit LineReader(InputFile& file, std::size_t partSize = DefaultPartSize);

    // The next lines of the file; an empty list once the file is done.
    LineList next();

private:
    InputFile& file_;
    std::size_t partSize_;
    std::unique_ptr<char[]> part_;
    std::uint64_t offset_ = 0;
    std::string carried_;
    bool skipLeadingLf_ = false;
};

} // namespace tarnivo
