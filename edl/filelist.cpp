#include "filelist.h"

#include <algorithm>

namespace tarnivo {

bool FileList::add(const std::filesystem::path& file)
{
    if (file.empty())
        return false;
    Entry entry{file, comparableName(file), identityOf(file)};
    if (names_.contains(entry.name) || (entry.identity && identities_.contains(*entry.identity)))
        return false;
    names_.insert(entry.name);
    if (entry.identity)
        identities_.insert(*entry.identity);
    entries_.push_back(std::move(entry));
    return true;
}

std::size_t FileList::remove(std::size_t row)
{
    if (row >= entries_.size())
        return 0;
    const Entry& entry = entries_[row];
    names_.erase(entry.name);
    if (entry.identity)
        identities_.erase(*entry.identity);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(row));
    return std::min(row, rowCount() - 1);
}

void FileList::clear()
{
    entries_.clear();
    names_.clear();
    identities_.clear();
}

const std::filesystem::path& FileList::entry(std::size_t row) const
{
    static const std::filesystem::path emptyRow;
    return row < entries_.size() ? entries_[row].file : emptyRow;
}

std::vector<std::filesystem::path> FileList::files() const
{
    std::vector<std::filesystem::path> files;
    files.reserve(entries_.size());
    for (const Entry& entry : entries_)
        files.push_back(entry.file);
    return files;
}

} // namespace tarnivo
