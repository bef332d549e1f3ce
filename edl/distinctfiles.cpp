#include "distinctfiles.h"

namespace tarnivo {

bool DistinctFiles::add(const std::filesystem::path& file)
{
    std::string name = comparableName(file);
    if (names_.contains(name))
        return false;
    const std::optional<FileIdentity> identity = identityOf(file);
    if (identity && !identities_.emplace(*identity, name).second)
        return false;
    names_.emplace(std::move(name), Taken{file, identity});
    return true;
}

std::optional<std::filesystem::path> DistinctFiles::takenAs(const std::filesystem::path& file) const
{
    auto taken = names_.find(comparableName(file));
    if (taken == names_.end()) {
        const std::optional<FileIdentity> identity = identityOf(file);
        const auto byIdentity = identity ? identities_.find(*identity) : identities_.end();
        if (byIdentity == identities_.end())
            return std::nullopt;
        taken = names_.find(byIdentity->second);
    }
    return taken->second.file;
}

void DistinctFiles::remove(const std::filesystem::path& file)
{
    const auto taken = names_.find(comparableName(file));
    if (taken == names_.end())
        return;
    if (taken->second.identity)
        identities_.erase(*taken->second.identity);
    names_.erase(taken);
}

void DistinctFiles::clear()
{
    names_.clear();
    identities_.clear();
}

} // namespace tarnivo
