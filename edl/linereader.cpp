#include "linereader.h"

#include <algorithm>
#include <cstring>

namespace tarnivo {

LineReader::LineReader(ByteSource& file, std::size_t partSize, std::size_t maxLines)
    : file_(file), partSize_(partSize), maxLines_(maxLines)
{
}

LineList LineReader::next()
{
    // The buffer is reused from part to part, so it is allocated once and never cleared again.
    std::size_t used = carriedEnd_ - carriedBegin_;
    if (used > 0)
        std::memmove(buffer_.get(), buffer_.get() + carriedBegin_, used);
    carriedBegin_ = carriedEnd_ = 0;
    // Bytes carried after a part cut short by its number of lines may hold breaks; bytes carried
    // otherwise hold none.
    std::size_t searchFrom = carriedBreaks_ ? 0 : used;
    const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    for (bool ended = false;;) {
        const char* begin = buffer_.get() + searchFrom;
        const char* end = buffer_.get() + used;
        const auto lastBreak = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(begin), isBreak);
        if (lastBreak.base() != begin || ended)
            return handOut(ended ? used : static_cast<std::size_t>(lastBreak.base() - buffer_.get()), used);
        // A line longer than a part goes out in pieces, so that no line is ever held whole. Its
        // last byte stays behind, so that the line still ends in a part of its own when the file
        // ends with it.
        if (used >= partSize_ && used > 1) {
            carriedBegin_ = used - 1;
            carriedEnd_ = used;
            carriedBreaks_ = false;
            return LineList(std::string_view(buffer_.get(), used - 1), true);
        }

        // A read asks for a little beyond the size the file had when opened, to see its end.
        constexpr std::uint64_t beyond = 64 << 10;
        const std::uint64_t left = file_.size() > offset_ ? file_.size() - offset_ : 0;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(partSize_, left + beyond));
        reserve(used + wanted, used);
        searchFrom = used;
        std::size_t count = file_.readAt(offset_, buffer_.get() + used, wanted);
        offset_ += count;
        ended = count == 0;
        char* fresh = buffer_.get() + used;
        if (skipLeadingLf_ && count > 0) {
            skipLeadingLf_ = false;
            if (fresh[0] == '\n')
                std::memmove(fresh, fresh + 1, --count);
        }
        used += count;
    }
}

void LineReader::reserve(std::size_t size, std::size_t used)
{
    if (size <= capacity_)
        return;
    auto larger = std::make_unique_for_overwrite<char[]>(size);
    if (used > 0)
        std::memcpy(larger.get(), buffer_.get(), used);
    buffer_ = std::move(larger);
    capacity_ = size;
}

// Hands out the lines before `end`, as many as a part may hold, and carries the rest of the `used`
// bytes into the next part.
LineList LineReader::handOut(std::size_t end, std::size_t used)
{
    LineList lines(std::string_view(buffer_.get(), end), false, maxLines_);
    carriedBegin_ = lines.byteCount();
    carriedEnd_ = used;
    carriedBreaks_ = carriedBegin_ < end;
    // A CR that ends the part may be the first half of a CR LF whose LF comes with the next read.
    skipLeadingLf_ = !carriedBreaks_ && end == used && end > 0 && buffer_[end - 1] == '\r';
    return lines;
}

} // namespace tarnivo
