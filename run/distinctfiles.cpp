#include "distinctfiles.h"

#include <algorithm>

namespace tarnivo {

bool DistinctFiles::add(const std::filesystem::path& file)
{
    return add(file, identityOf(file));
}

bool DistinctFiles::add(const std::filesystem::path& file, const std::optional<FileIdentity>& identity)
{
    std::string name = comparableName(file);
    if (find(file, identity, name))
        return false;
    if (identity)
        identities_.emplace(*identity, file);
    names_.emplace(std::move(name), Taken{file, identity});
    return true;
}

std::optional<std::filesystem::path> DistinctFiles::takenAs(const std::filesystem::path& file) const
{
    return find(file, identityOf(file), comparableName(file));
}

std::optional<std::filesystem::path> DistinctFiles::find(const std::filesystem::path& file,
                                                         const std::optional<FileIdentity>& identity,
                                                         const std::string& name) const
{
    // One identity may be two files' on volumes that share a serial number.
    if (identity) {
        const auto [first, last] = identities_.equal_range(*identity);
        for (auto taken = first; taken != last; ++taken) {
            if (isOneFile(taken->second, file))
                return taken->second;
        }
    }
    // A name alike may have led to no file, or to another, when it was taken in; and names alike
    // are two files in a folder that heeds letter case.
    const auto [first, last] = names_.equal_range(name);
    for (auto taken = first; taken != last; ++taken) {
        const std::filesystem::path& other = taken->second.file;
        if (identity ? isOneFile(other, file) : !identityOf(other))
            return other;
    }
    return std::nullopt;
}

void DistinctFiles::remove(const std::filesystem::path& file)
{
    const auto [first, last] = names_.equal_range(comparableName(file));
    const auto taken = std::find_if(first, last, [&](const auto& entry) { return entry.second.file == file; });
    if (taken == last)
        return;
    if (const std::optional<FileIdentity>& identity = taken->second.identity) {
        const auto [from, to] = identities_.equal_range(*identity);
        identities_.erase(std::find_if(from, to, [&](const auto& entry) { return entry.second == file; }));
    }
    names_.erase(taken);
}

void DistinctFiles::clear()
{
    names_.clear();
    identities_.clear();
}

} // namespace tarnivo
