#pragma once

#include "conversionrun.h"
#include "distinctfiles.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// What a window shows for a file that the last run did not reach.
inline constexpr std::string_view NotReachedText = "Not reached: the run ended before this file";

// The list of files to convert as every window shows it: entries in the order they were added, no
// file twice, one empty row standing for an empty list, and each row marked with what became of
// its file in the last run. A run takes the list's files by row, so the list stays as it is from
// the start of a run to its end. A mark stands until its row is removed or another run starts:
// rows added later are unmarked, and removing a row moves the marks of the rows after it up with
// them.
class FileList {
public:
    // Adds the files at the end, in order, each unless the same file is listed already (see
    // DistinctFiles), and says how many it added. Empty names are never listed. The files'
    // identities are asked all at once (identitiesOf).
    std::size_t add(std::span<const std::filesystem::path> files);
    bool add(const std::filesystem::path& file) { return add({&file, 1}) == 1; }
    // Removes the entry in `row` and answers the row that is current afterwards: the same index,
    // or the last row when there are fewer rows now. Removing the empty list's row does nothing.
    std::size_t remove(std::size_t row);
    void clear();

    // Starts a run over the entries, which it gives in order: the marks go, and the list stays as
    // it is until endRun(). An empty list starts no run and gives nothing.
    std::vector<std::filesystem::path> startRun();
    // Marks the row of the run's file `index` with its outcome.
    void finish(std::size_t index, const FileOutcome& outcome);
    void endRun();
    bool running() const { return running_; }

    bool empty() const { return entries_.empty(); }
    // The rows a window shows: one per entry, or the empty list's one empty row.
    std::size_t rowCount() const { return entries_.empty() ? 1 : entries_.size(); }
    // The entry in `row`; an empty path for the empty list's row.
    const std::filesystem::path& entry(std::size_t row) const;
    // What the last run made of the row's file; nothing for an unmarked row.
    std::optional<FileOutcome::Kind> mark(std::size_t row) const;
    // The row's outcome in the user's words, as a tooltip shows it beneath the path and as the row
    // tells assistive technology: NotReachedText for a row the last run did not reach, empty for
    // any other unmarked row. Every window shows this, so that none tells less than another.
    std::string outcomeText(std::size_t row) const;
    // A row's tooltip: its full path (quoted when it is not text, as shownName quotes it), and the
    // outcome beneath it when it has one.
    std::string tipText(std::size_t row) const;
    // Whether the last run ended before it reached the row's file: a run that failed, stopped or
    // was cancelled at a file before it.
    bool notReached(std::size_t row) const;

private:
    std::vector<std::filesystem::path> entries_;
    DistinctFiles distinct_;
    // By row, for the rows the last run took and none at all before a run; rows added since have
    // none, so that adding to a long list costs no more for the rows already there.
    std::vector<std::optional<FileOutcome>> outcomes_;
    bool running_ = false;
};

} // namespace tarnivo
