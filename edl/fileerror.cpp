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

} // namespace tarnivo
