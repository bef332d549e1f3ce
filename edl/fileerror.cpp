#include "fileerror.h"

#include "pathtext.h"

namespace tarnivo {

FileError cannotOpen(const std::filesystem::path& path, std::string reason)
{
    return FileError("Cannot open file " + pathText(path), std::move(reason));
}

FileError cannotRead(const std::filesystem::path& path, std::string reason)
{
    return FileError("Cannot read file " + pathText(path), std::move(reason));
}

FileError cannotCreate(const std::filesystem::path& path, std::string reason)
{
    return FileError("Cannot create file " + pathText(path), std::move(reason));
}

FileError cannotWrite(const std::filesystem::path& path, std::string reason)
{
    return FileError("Cannot write file " + pathText(path), std::move(reason));
}

FileError changedByAnotherProgram(const std::filesystem::path& path)
{
    return FileError("File " + pathText(path) + " was changed by another program",
                     "It was left as the other program made it");
}

FileError inUseByAnotherProgram(const std::filesystem::path& path, const std::vector<std::string>& programs)
{
    std::string reason = "It was left as it was";
    for (std::size_t i = 0; i < programs.size(); ++i)
        reason += (i == 0 ? "; it is open in " : ", ") + programs[i];
    return FileError("File " + pathText(path) + " is in use by another program", reason);
}

} // namespace tarnivo
