#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// Lines of a file, without their line breaks.
//
// The lines point into the bytes as read, which the list does not copy, and text appended to them
// is kept apart; so a list costs little more memory than the lines themselves.
class LineList {
public:
    // Splits bytes into lines. CR LF, a lone CR and a lone LF each end a line (so LF CR ends two);
    // a last line needs no break, and a break at the very end begins no new line. When
    // `lastLineOpen`, the bytes are part of a file and their last line goes on in the next part:
    // it is not closed, so it takes no text at its end and no break. No more than `maxLines` lines
    // are taken; byteCount() tells how many of the bytes they hold. The bytes must outlive the
    // list.
    explicit LineList(std::string_view bytes, bool lastLineOpen = false,
                      std::size_t maxLines = std::numeric_limits<std::size_t>::max());

    // How many of the bytes the lines hold, their breaks included.
    std::size_t byteCount() const { return bytes_.size(); }

    bool empty() const { return lines_.empty(); }
    std::size_t size() const { return lines_.size(); }
    // The lines that end here: all of them, or all but an open last line.
    std::size_t closedLines() const { return lines_.size() - (lastLineOpen_ ? 1 : 0); }

    void append(std::size_t index, std::string_view text);

    // The lines as written back, every closed one followed by CR LF, the last one included; handed to
    // `out` a batch of pieces at a time, so that they reach the file without being copied here.
    void writeTo(const std::function<void(std::span<const std::string_view> pieces)>& out) const;

private:
    struct Span {
        std::size_t begin = 0;
        std::size_t size = 0;
    };
    struct Line {
        Span text;  // in bytes_
        Span added; // in added_
    };

    static std::string_view view(std::string_view block, Span span) { return block.substr(span.begin, span.size); }

    std::string_view bytes_;
    std::string added_;
    Span lastAddition_;
    std::vector<Line> lines_;
    bool lastLineOpen_ = false;
};

} // namespace tarnivo
