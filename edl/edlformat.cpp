#include "edlformat.h"

#include "linelist.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tarnivo {

namespace {

// A header line's column names, each without the blanks around it.
std::vector<std::string_view> columnNames(std::string_view line)
{
    std::vector<std::string_view> names;
    for (std::size_t start = 0;; ++start) {
        const std::size_t end = std::min(line.find(';', start), line.size());
        const std::string_view field = line.substr(start, end - start);
        const std::size_t first = field.find_first_not_of(" \t");
        names.push_back(first == field.npos ? std::string_view()
                                            : field.substr(first, field.find_last_not_of(" \t") + 1 - first));
        if (end == line.size())
            return names;
        start = end;
    }
}

} // namespace

bool startsAsEdl4(std::string_view head)
{
    if (!head.starts_with(Edl4Header))
        return false;
    std::size_t next = Edl4Header.size();
    if (next == head.size() || (head[next] != '\r' && head[next] != '\n'))
        return false;
    if (head[next] == '\r')
        ++next;
    if (next < head.size() && head[next] == '\n')
        ++next;
    return next < head.size();
}

bool startsAsLaterEdl(std::string_view head)
{
    const std::size_t lineEnd = head.find_first_of("\r\n");
    if (lineEnd == head.npos && head.size() >= LaterEdlRecognitionBytes)
        return false; // a first line longer than any such header
    static const std::vector<std::string> later = [] {
        std::vector<std::string> names;
        const std::string header =
            std::string(Edl4Header).append(Edl5HeaderSuffix).append(LaterHeaderSuffix);
        for (const std::string_view name : columnNames(header))
            names.emplace_back(name);
        return names;
    }();
    constexpr std::size_t version5Columns = 28;
    const std::vector<std::string_view> names = columnNames(head.substr(0, lineEnd));
    return (names.size() == version5Columns || names.size() == later.size()) &&
           std::equal(names.begin(), names.end(), later.begin());
}

void convertToEdl5(LineList& lines, bool firstIsHeader)
{
    for (std::size_t line = 0; line < lines.closedLines(); ++line)
        lines.append(line, firstIsHeader && line == 0 ? Edl5HeaderSuffix : Edl5RowSuffix);
}

} // namespace tarnivo
