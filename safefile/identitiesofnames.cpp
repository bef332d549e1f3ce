#include "platformfile.h"

namespace tarnivo {

// Where identityOf asks the system once for each name, with no file opened, a listing would save
// nothing.
std::vector<std::optional<FileIdentity>> identitiesOf(std::span<const std::filesystem::path> paths)
{
    std::vector<std::optional<FileIdentity>> identities;
    identities.reserve(paths.size());
    for (const std::filesystem::path& path : paths)
        identities.push_back(identityOf(path));
    return identities;
}

} // namespace tarnivo
