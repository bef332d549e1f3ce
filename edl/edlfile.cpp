#include "edlfile.h"

#include "edlformat.h"
#include "linereader.h"
#include "platformfile.h"

namespace tarnivo {

bool isEdl4(InputFile& file)
{
    char head[Edl4RecognitionBytes];
    return startsAsEdl4(std::string_view(head, file.readAt(0, head, sizeof head)));
}

bool isEdl4File(const std::filesystem::path& path)
{
    InputFile file(path);
    return isEdl4(file);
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

std::unique_ptr<FileReplacement> writeEdl5Replacement(InputFile& file,
                                                      const std::function<bool(std::uint64_t converted)>& carryOn)
{
    auto replacement = std::make_unique<FileReplacement>(file);
    LineReader reader(file);
    const auto write = [&replacement](std::span<const std::string_view> pieces) { replacement->write(pieces); };
    if (!writeEdl5(reader, write, carryOn))
        return nullptr;
    return replacement;
}

} // namespace tarnivo
