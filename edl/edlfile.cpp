#include "edlfile.h"

#include "bytesource.h"
#include "edlformat.h"
#include "linereader.h"

#include <algorithm>

namespace tarnivo {

EdlKind edlKind(ByteSource& file)
{
    char head[std::max(Edl4RecognitionBytes, LaterEdlRecognitionBytes)];
    const std::string_view read(head, file.readAt(0, head, sizeof head));
    if (startsAsEdl4(read.substr(0, Edl4RecognitionBytes)))
        return EdlKind::Version4;
    return startsAsLaterEdl(read.substr(0, LaterEdlRecognitionBytes)) ? EdlKind::Later : EdlKind::Other;
}

std::string edlKindText(EdlKind kind)
{
    switch (kind) {
    case EdlKind::Version4:
        return "version 4 EDL";
    case EdlKind::Later:
        return "already in a later layout";
    case EdlKind::Other:
        break;
    }
    return "not a version 4 EDL";
}

bool writeEdl5(LineReader& reader, const std::function<void(std::span<const std::string_view> pieces)>& write,
               const std::function<bool(std::uint64_t converted)>& carryOn)
{
    bool headerDone = false;
    for (LineList lines = reader.next(); !lines.empty(); lines = reader.next()) {
        convertToEdl5(lines, !headerDone);
        headerDone = headerDone || lines.closedLines() > 0;
        lines.writeTo(write);
        if (!carryOn(reader.offset()))
            return false;
    }
    return true;
}

} // namespace tarnivo
