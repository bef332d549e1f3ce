#include "platformfile.h"

#include "fileerror.h"

namespace tarnivo {

void FileReplacement::commitAll(const std::vector<std::unique_ptr<FileReplacement>>& replacements)
{
    const std::size_t count = replacements.size();
    // Let the disk take every file's last bytes at once before waiting on each in turn.
    for (const auto& replacement : replacements)
        replacement->startSync();
    std::size_t synced = 0;
    while (synced < count && replacements[synced]->syncContent())
        ++synced;
    std::size_t placed = 0;
    while (placed < synced && replacements[placed]->putInPlace())
        ++placed;
    makePlacesDurable(replacements, placed);
    if (placed < count)
        throw cannotWrite(replacements[placed]->path_);
}

} // namespace tarnivo
