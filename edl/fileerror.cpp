#include "fileerror.h"

#include "pathtext.h"

namespace tarnivo {

FileError cannotOpen(const std::filesystem::path& path)
{
    return FileError("Cannot open file " + pathText(path));
}

FileError cannotRead(const std::filesystem::path& path)
{
    return FileError("Cannot read file " + pathText(path));
}

FileError cannotCreate(const std::filesystem::path& path)
{
    return FileError("Cannot create file " + pathText(path));
}

FileError cannotWrite(const std::filesystem::path& path)
{
    return FileError("Cannot write file " + pathText(path));
}

} // namespace tarnivo
