#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// The lines of one file, without their line breaks.
//
// The file's bytes are kept as read, in one block that the lines point into, and text appended to
// lines is kept apart; so a list costs little more memory than the file itself, however large.
class LineList {
public:
    LineList() = default;

    // Splits a file's bytes into lines. CR LF, a lone CR and a lone LF each end a line (so LF CR
    // ends two); a last line needs no break, and a break at the very end begins no new line.
    explicit LineList(std::string bytes);

    std::size_t size() const { return lines_.size(); }
    std::string line(std::size_t index) const;

    void append(std::size_t index, std::string_view text);

    // The file as written back: every line followed by CR LF, the last one included.
    std::uint64_t writtenSize() const;
    void writeTo(const std::function<void(std::string_view block)>& out) const;

private:
    struct Span {
        std::size_t begin = 0;
        std::size_t size = 0;
    };
    struct Line {
        Span text;  // in bytes_
        Span added; // in added_
    };

    std::string_view view(const std::string& block, Span span) const
    {
        return std::string_view(block).substr(span.begin, span.size);
    }

    std::string bytes_;
    std::string added_;
    Span lastAddition_;
    std::vector<Line> lines_;
};

} // namespace tarnivo
