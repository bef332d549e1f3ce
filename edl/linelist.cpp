#include "linelist.h"

#include <algorithm>
#include <cstring>

namespace tarnivo {

namespace {

std::size_t find(const std::string& bytes, std::size_t from, char wanted)
{
    const void* found = std::memchr(bytes.data() + from, wanted, bytes.size() - from);
    return found ? static_cast<const char*>(found) - bytes.data() : bytes.size();
}

} // namespace

LineList::LineList(std::string bytes) : bytes_(std::move(bytes))
{
    // Keep the next CR and the next LF at hand, so that each byte is searched for at most once
    // whichever breaks the file uses.
    const std::size_t end = bytes_.size();
    std::size_t nextCr = find(bytes_, 0, '\r');
    std::size_t nextLf = find(bytes_, 0, '\n');
    std::size_t pos = 0;
    while (pos < end) {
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
}

std::string LineList::line(std::size_t index) const
{
    const Line& line = lines_.at(index);
    std::string text(view(bytes_, line.text));
    text += view(added_, line.added);
    return text;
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

std::uint64_t LineList::writtenSize() const
{
    std::uint64_t size = 0;
    for (const Line& line : lines_)
        size += line.text.size + line.added.size + 2;
    return size;
}

void LineList::writeTo(const std::function<void(std::string_view block)>& out) const
{
    constexpr std::uint64_t blockSize = 1 << 20;
    std::string block;
    block.reserve(static_cast<std::size_t>(std::min(blockSize, writtenSize())));
    const auto put = [&](std::string_view piece) {
        if (block.size() + piece.size() > blockSize && !block.empty()) {
            out(block);
            block.clear();
        }
        if (piece.size() >= blockSize)
            out(piece);
        else
            block += piece;
    };
    for (const Line& line : lines_) {
        put(view(bytes_, line.text));
        put(view(added_, line.added));
        put("\r\n");
    }
    if (!block.empty())
        out(block);
}

} // namespace tarnivo
