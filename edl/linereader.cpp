#include "linereader.h"

#include "platformfile.h"

#include <algorithm>

namespace tarnivo {

LineReader::LineReader(InputFile& file, std::size_t partSize)
    : file_(file), partSize_(partSize), part_(std::make_unique_for_overwrite<char[]>(partSize))
{
}

LineList LineReader::next()
{
    std::string bytes = std::move(carried_);
    carried_.clear();
    for (;;) {
        std::string_view part(part_.get(), file_.readAt(offset_, part_.get(), partSize_));
        offset_ += part.size();
        if (part.empty())
            return LineList(std::move(bytes));
        if (skipLeadingLf_) {
            skipLeadingLf_ = false;
            if (part[0] == '\n')
                part.remove_prefix(1);
        }
        // Only the new part can hold a break: what came before it had none.
        const std::size_t searchFrom = bytes.size();
        bytes += part;
        const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
        const auto lastBreak = std::find_if(bytes.rbegin(), bytes.rend() - searchFrom, isBreak);
        if (lastBreak == bytes.rend() - searchFrom)
            continue;
        const std::size_t lineEnd = bytes.rend() - lastBreak;
        carried_.assign(bytes, lineEnd);
        bytes.resize(lineEnd);
        skipLeadingLf_ = carried_.empty() && bytes.back() == '\r';
        return LineList(std::move(bytes));
    }
}

} // namespace tarnivo
