#include "fileerror.h"

#include "pathtext.h"

namespace tarnivo {

FileError cannotOpen(const std::filesystem::path& path, std::string reason)
{
    return FileError("Cannot open file " + shownName(path), std::move(reason));
}

FileError cannotRead(const std::filesystem::path& path, std::string reason)
{
    return FileError("Cannot read file " + shownName(path), std::move(reason));
}

FileError cannotCreate(const std::filesystem::path& path, std::string reason)
{
    return FileError("Cannot create file " + shownName(path), std::move(reason));
}

FileError cannotWrite(const std::filesystem::path& path, std::string reason)
{
    return FileError("Cannot write file " + shownName(path), std::move(reason));
}

FileError changedByAnotherProgram(const std::filesystem::path& path)
{
    return FileError("File " + shownName(path) + " was changed by another program",
                     "It was left as the other program made it");
}

FileError unfinishedRewrite(const std::filesystem::path& path, const std::filesystem::path& copy)
{
    return FileError("An earlier rewrite of file " + shownName(path) + " did not finish",
                     "Its original content is kept in " + shownName(copy));
}

FileError possiblyUnfinishedRewrite(const std::filesystem::path& path, const std::filesystem::path& copy)
{
    return FileError("An earlier rewrite of file " + shownName(path) + " may not have finished",
                     "Its original content may be kept in " + shownName(copy));
}

FileError inUseByAnotherProgram(const std::filesystem::path& path, const std::vector<std::string>& programs)
{
    std::string reason = "It was left as it was";
    for (std::size_t i = 0; i < programs.size(); ++i)
        reason += (i == 0 ? "; it is open in " : ", ") + programs[i];
    return FileError("File " + shownName(path) + " is in use by another program", reason);
}

} // namespace tarnivo
