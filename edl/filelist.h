#pragma once

#include "platformfile.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tarnivo {

// The list of files to convert as every window shows it: entries in the order they were added,
// no file twice, and one empty row standing for an empty list.
class FileList {
public:
    // Adds a file at the end unless the same file is listed already, and says whether it did.
    // Two names are the same file when they are equal as the file system compares names (without
    // regard to letter case on Windows) or lead to the same existing file (a link and its target,
    // two hard links). Empty names are never listed.
    bool add(const std::filesystem::path& file);
    // Removes the entry in `row` and answers the row that is current afterwards: the same index,
    // or the new last row when the last entry was removed. Removing the empty list's row does
    // nothing.
    std::size_t remove(std::size_t row);
    void clear();

    bool empty() const { return entries_.empty(); }
    // The rows a window shows: one per entry, or the empty list's one empty row.
    std::size_t rowCount() const { return entries_.empty() ? 1 : entries_.size(); }
    // The entry in `row`; an empty path for the empty list's row.
    const std::filesystem::path& entry(std::size_t row) const;
    // The entries in order, as a run takes them.
    std::vector<std::filesystem::path> files() const;

private:
    struct Entry {
        std::filesystem::path file;
        std::string name;                 // as the file system compares names
        std::optional<FileIdentity> identity; // when the file existed as it was added
    };

    std::vector<Entry> entries_;
    // Every entry's name and identity, so that a duplicate is found at once however long the list.
    std::unordered_set<std::string> names_;
    std::unordered_set<FileIdentity, FileIdentity::Hash> identities_;
};

} // namespace tarnivo
