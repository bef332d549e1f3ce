/*
 * Keeps the listed paths, the duplicate check and the outcomes by row in step. Changes to the list
 * are refused during a run, so an index from startRun() still names the same row when finish()
 * stores its outcome. After endRun(), a slot still empty marks a file the run did not reach.
 */
#include "filelist.h"

#include "pathtext.h"

#include <algorithm>

namespace tarnivo {

std::size_t FileList::add(std::span<const std::filesystem::path> files)
{
    if (running_)
        return 0;
    const std::size_t before = entries_.size();
    const std::vector<std::optional<FileIdentity>> identities = identitiesOf(files);
    for (std::size_t index = 0; index < files.size(); ++index) {
        const std::filesystem::path& file = files[index];
        // The empty check comes first, so an empty name never enters distinct_.
        if (!file.empty() && distinct_.add(file, identities[index]))
            entries_.push_back(file);
    }
    return entries_.size() - before;
}

std::size_t FileList::remove(std::size_t row)
{
    if (!running_ && row < entries_.size()) {
        // Must precede the erase, while entries_[row] still holds this path.
        distinct_.remove(entries_[row]);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(row));
        // Rows added since the last run have no slot in outcomes_.
        if (row < outcomes_.size())
            outcomes_.erase(outcomes_.begin() + static_cast<std::ptrdiff_t>(row));
    }
    // rowCount() is at least 1, so this cannot wrap: removing row 2 of 3 leaves 2 rows and answers
    // 1.
    return std::min(row, rowCount() - 1);
}

void FileList::clear()
{
    if (running_)
        return;
    entries_.clear();
    distinct_.clear();
    outcomes_.clear();
}

std::vector<std::filesystem::path> FileList::startRun()
{
    if (running_ || entries_.empty())
        return {};
    running_ = true;
    outcomes_.assign(entries_.size(), std::nullopt);
    return entries_;
}

void FileList::finish(std::size_t index, const FileOutcome& outcome)
{
    if (running_ && index < outcomes_.size())
        outcomes_[index] = outcome;
}

void FileList::endRun()
{
    running_ = false;
}

const std::filesystem::path& FileList::entry(std::size_t row) const
{
    // Static, so that the returned reference outlives the call.
    static const std::filesystem::path emptyRow;
    return row < entries_.size() ? entries_[row] : emptyRow;
}

std::optional<FileOutcome::Kind> FileList::mark(std::size_t row) const
{
    if (row >= outcomes_.size() || !outcomes_[row])
        return std::nullopt;
    return outcomes_[row]->kind;
}

std::string FileList::outcomeText(std::size_t row) const
{
    if (notReached(row))
        return std::string(NotReachedText);
    return mark(row) ? tarnivo::outcomeText(*outcomes_[row]) : std::string();
}

std::string FileList::tipText(std::size_t row) const
{
    std::string tip = shownName(entry(row));
    if (const std::string outcome = outcomeText(row); !outcome.empty())
        tip += '\n' + outcome;
    return tip;
}

bool FileList::notReached(std::size_t row) const
{
    return !running_ && row < outcomes_.size() && !outcomes_[row];
}

} // namespace tarnivo
