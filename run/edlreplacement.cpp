#include "edlreplacement.h"

#include "linereader.h"
#include "platformfile.h"

namespace tarnivo {

std::uint64_t InputFileBytes::size() const
{
    return file_.size();
}

std::size_t InputFileBytes::readAt(std::uint64_t offset, char* buffer, std::size_t count)
{
    return file_.readAt(offset, buffer, count);
}

EdlKind edlKind(InputFile& file)
{
    InputFileBytes bytes(file);
    return edlKind(bytes);
}

EdlKind edlKindOfFile(const std::filesystem::path& path)
{
    InputFile file(path);
    return edlKind(file);
}

std::unique_ptr<FileReplacement> writeEdl5Replacement(InputFile& file,
                                                      const std::function<bool(std::uint64_t converted)>& carryOn)
{
    auto replacement = std::make_unique<FileReplacement>(file);
    InputFileBytes bytes(file);
    LineReader reader(bytes);
    const auto write = [&replacement](std::span<const std::string_view> pieces) { replacement->write(pieces); };
    if (!writeEdl5(reader, write, carryOn))
        return nullptr;
    return replacement;
}

} // namespace tarnivo
