#include "edlfile.h"

#include "edlformat.h"
#include "linereader.h"
#include "platformfile.h"

namespace tarnivo {

namespace {

bool beginsAsEdl4(InputFile& file)
{
    char head[Edl4RecognitionBytes];
    return startsAsEdl4(std::string_view(head, file.readAt(0, head, sizeof head)));
}

} // namespace

bool isEdl4File(const std::filesystem::path& path)
{
    InputFile file(path);
    return beginsAsEdl4(file);
}

std::unique_ptr<FileReplacement> writeEdl5Replacement(const std::filesystem::path& path)
{
    std::unique_ptr<FileReplacement> replacement;
    {
        InputFile file(path);
        if (!beginsAsEdl4(file))
            return nullptr;
        replacement = std::make_unique<FileReplacement>(path);
        LineReader reader(file);
        bool beginFile = true;
        for (LineList lines = reader.next(); lines.size() > 0; lines = reader.next()) {
            convertToEdl5(lines, beginFile);
            beginFile = false;
            lines.writeTo([&replacement](std::span<const std::string_view> pieces) { replacement->write(pieces); });
        }
    }
    replacement->ensureWritable();
    return replacement;
}

} // namespace tarnivo
