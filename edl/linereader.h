#pragma once

#include "bytesource.h"
#include "linelist.h"

#include <cstdint>
#include <memory>

namespace tarnivo {

// Reads the lines of a file's bytes a part at a time, so that a file of any size is converted in little
// memory. A part ends after a line's break where it can: a line that crosses the end of a read is
// carried into the next part, and so is an LF that completes a CR LF break split between two
// reads. A line longer than a part is handed out in pieces, all but the last of them open, and a
// part holds a bounded number of lines however short they are.
class LineReader {
public:
    // Small enough for a part and its converted lines to stay in the processor's cache until they
    // are written, which costs the run less than fewer, larger reads would save.
    static constexpr std::size_t DefaultPartSize = 256 << 10;
    // Each line costs the list a few words, so a part of nothing but breaks would otherwise cost
    // many times its size.
    static constexpr std::size_t DefaultMaxLines = 1 << 16;

    explicit LineReader(ByteSource& file, std::size_t partSize = DefaultPartSize, std::size_t maxLines = DefaultMaxLines);

    // The next lines of the file, valid until the next call; an empty list once the file is done.
    LineList next();

    // How many of the file's bytes have been handed out.
    std::uint64_t offset() const { return offset_ - (carriedEnd_ - carriedBegin_); }

private:
    LineList handOut(std::size_t end, std::size_t used);
    // Makes room for `size` bytes, keeping the first `used`.
    void reserve(std::size_t size, std::size_t used);

    ByteSource& file_;
    std::size_t partSize_;
    std::size_t maxLines_;
    std::uint64_t offset_ = 0; // read so far
    // Read bytes; the part handed out last ends where the carried bytes begin. Left uninitialised
    // and no larger than the file needs, since most files are small and a run may hold thousands.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t carriedBegin_ = 0;
    std::size_t carriedEnd_ = 0;
    bool carriedBreaks_ = false;
    bool skipLeadingLf_ = false;
};

} // namespace tarnivo
