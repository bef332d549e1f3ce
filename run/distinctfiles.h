#pragma once

#include "platformfile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace tarnivo {

// Files taken in one by one, each once however it is named. Two names are one file when the system
// says that they lead to one file: a link and its target, two hard links, a name given twice or in
// other letter case where the folder ignores it. Names that lead to no file are one when they are
// alike as the file system compares names (without regard to letter case on Windows). Only names
// whose files had one identity when taken in, and names alike, are weighed, so that taking in a
// file costs one identity.
class DistinctFiles {
public:
    // Takes the file in unless it is one taken in already, and says whether it did.
    bool add(const std::filesystem::path& file);
    // The same, given the file's identity as identityOf or identitiesOf told it just now: the
    // identities of many files of one folder cost much less asked all at once.
    bool add(const std::filesystem::path& file, const std::optional<FileIdentity>& identity);
    // The name under which the file that `file` names was taken in; nothing when it was not.
    std::optional<std::filesystem::path> takenAs(const std::filesystem::path& file) const;
    // Lets go of a file taken in under this name, so that it may be taken in again.
    void remove(const std::filesystem::path& file);
    void clear();

private:
    struct Taken {
        std::filesystem::path file;
        std::optional<FileIdentity> identity; // the file's when it was taken in
    };

    // The name under which `file` was taken in, given its identity now and its comparable name.
    std::optional<std::filesystem::path> find(const std::filesystem::path& file, const std::optional<FileIdentity>& identity,
                                              const std::string& name) const;

    // Each file taken in by its name as the file system compares names, and the names of those
    // that existed by their identity.
    std::unordered_multimap<std::string, Taken> names_;
    std::unordered_multimap<FileIdentity, std::filesystem::path, FileIdentity::Hash> identities_;
};

} // namespace tarnivo
