#include "distinctfiles.h"

namespace tarnivo {

bool DistinctFiles::add(const std::filesystem::path& file)
{
    std::string name = comparableName(file);
    if (names_.contains(name))
        return false;
    const std::optional<FileIdentity> identity = identityOf(file);
    if (identity && !identities_.insert(*identity).second)
        return false;
    names_.emplace(std::move(name), identity);
    return true;
}

void DistinctFiles::remove(const std::filesystem::path& file)
{
    const auto taken = names_.find(comparableName(file));
    if (taken == names_.end())
        return;
    if (taken->second)
        identities_.erase(*taken->second);
    names_.erase(taken);
}

void DistinctFiles::clear()
{
    names_.clear();
    identities_.clear();
}

} // namespace tarnivo
