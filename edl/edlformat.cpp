#include "edlformat.h"

#include "linelist.h"

namespace tarnivo {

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

void convertToEdl5(LineList& lines, bool firstIsHeader)
{
    for (std::size_t line = 0; line < lines.closedLines(); ++line)
        lines.append(line, firstIsHeader && line == 0 ? Edl5HeaderSuffix : Edl5RowSuffix);
}

} // namespace tarnivo
