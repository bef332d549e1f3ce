#include "linelist.h"

#include <algorithm>
#include <cstring>

namespace tarnivo {

namespace {

std::size_t find(std::string_view bytes, std::size_t from, char wanted)
{
    const void* found = std::memchr(bytes.data() + from, wanted, bytes.size() - from);
    return found ? static_cast<const char*>(found) - bytes.data() : bytes.size();
}

} // namespace

LineList::LineList(std::string_view bytes, bool lastLineOpen, std::size_t maxLines) : bytes_(bytes)
{
    // Keep the next CR and the next LF at hand, so that each byte is searched for at most once
    // whichever breaks the file uses.
    const std::size_t end = bytes_.size();
    std::size_t nextCr = find(bytes_, 0, '\r');
    std::size_t nextLf = find(bytes_, 0, '\n');
    std::size_t pos = 0;
    while (pos < end && lines_.size() < maxLines) {
        if (nextCr < pos)
            nextCr = find(bytes_, pos, '\r');
        if (nextLf < pos)
            nextLf = find(bytes_, pos, '\n');
        const std::size_t lineEnd = std::min(nextCr, nextLf);
        lines_.push_back({{pos, lineEnd - pos}, {}});
        pos = lineEnd;
        if (pos < end && bytes_[pos] == '\r')
            ++pos;
        if (pos < end && bytes_[pos] == '\n')
            ++pos;
    }
    if (pos < end) {
        bytes_ = bytes_.substr(0, pos);
        lastLineOpen = false;
    }
    lastLineOpen_ = lastLineOpen && !lines_.empty();
}

void LineList::append(std::size_t index, std::string_view text)
{
    Line& line = lines_.at(index);
    // A conversion appends the same text to every row: store it once.
    if (line.added.size == 0 && view(added_, lastAddition_) == text) {
        line.added = lastAddition_;
        return;
    }
    const std::size_t begin = added_.size();
    added_.append(added_, line.added.begin, line.added.size);
    added_.append(text);
    line.added = {begin, added_.size() - begin};
    lastAddition_ = line.added;
}

void LineList::writeTo(const std::function<void(std::span<const std::string_view> pieces)>& out) const
{
    // Enough for a part of lines of common length to reach the file in one write: fewer, larger
    // writes cost the system less.
    constexpr std::size_t batchSize = 8192;
    std::vector<std::string_view> pieces;
    pieces.reserve(std::min(batchSize, 3 * lines_.size()));
    for (std::size_t index = 0; index < lines_.size(); ++index) {
        if (pieces.size() + 3 > batchSize) {
            out(pieces);
            pieces.clear();
        }
        const Line& line = lines_[index];
        pieces.push_back(view(bytes_, line.text));
        if (line.added.size > 0)
            pieces.push_back(view(added_, line.added));
        if (index < closedLines())
            pieces.push_back("\r\n");
    }
    if (!pieces.empty())
        out(pieces);
}

} // namespace tarnivo
