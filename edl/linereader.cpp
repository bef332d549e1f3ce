#include "linereader.h"

#include "platformfile.h"

#include <algorithm>
#include <cstring>

namespace tarnivo {

LineReader::LineReader(InputFile& file, std::size_t partSize) : file_(file), partSize_(partSize)
{
}

LineList LineReader::next()
{
    // The buffer is reused from part to part, so it is allocated once and never cleared again.
    std::size_t used = carriedEnd_ - carriedBegin_;
    std::memmove(buffer_.data(), buffer_.data() + carriedBegin_, used);
    carriedBegin_ = carriedEnd_ = 0;
    for (;;) {
        if (buffer_.size() < used + partSize_)
            buffer_.resize(used + partSize_);
        const std::size_t searchFrom = used;
        std::size_t count = file_.readAt(offset_, buffer_.data() + used, partSize_);
        offset_ += count;
        if (count == 0)
            return LineList(std::string_view(buffer_.data(), used));
        char* fresh = buffer_.data() + used;
        if (skipLeadingLf_) {
            skipLeadingLf_ = false;
            if (fresh[0] == '\n')
                std::memmove(fresh, fresh + 1, --count);
        }
        used += count;

        // Only the new bytes can hold a break: those before them had none.
        const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(searchFrom);
        const auto end = buffer_.begin() + static_cast<std::ptrdiff_t>(used);
        const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
        const auto lastBreak = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(begin), isBreak);
        if (lastBreak.base() == begin) {
            // A line longer than a part goes out in pieces, so that no line is ever held whole. Its
            // last byte stays behind, so that the line still ends in a part of its own when the
            // file ends with it.
            if (used >= partSize_ && used > 1) {
                carriedBegin_ = used - 1;
                carriedEnd_ = used;
                return LineList(std::string_view(buffer_.data(), used - 1), true);
            }
            continue;
        }
        const std::size_t lineEnd = static_cast<std::size_t>(lastBreak.base() - buffer_.begin());
        carriedBegin_ = lineEnd;
        carriedEnd_ = used;
        skipLeadingLf_ = lineEnd == used && buffer_[lineEnd - 1] == '\r';
        return LineList(std::string_view(buffer_.data(), lineEnd));
    }
}

} // namespace tarnivo
