#pragma once

#include "fileerror.h"
#include "platformfile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo::test {

// Files read and given new content, replaced together.
struct Batch {
    std::vector<std::unique_ptr<FileReplacement>> replacements;
    std::string reason; // of the error commit() last caught

    // Reads the file whole, as what was read is what must still be there when it is replaced, and
    // writes `content` as its new content (nothing at all for an empty one; with `emptyWrites`, a
    // write of no bytes before and after it, as a writer with nothing to add yet makes). The file
    // is closed then, as a run closes it: a rewrite in place waits for every other reader to close it.
    void add(const std::filesystem::path& file, const std::string& content, bool emptyWrites = false)
    {
        InputFile input(file);
        std::string part(64 << 10, '\0');
        for (std::uint64_t at = 0;;) {
            const std::size_t count = input.readAt(at, part.data(), part.size());
            if (count == 0)
                break;
            at += count;
        }
        replacements.push_back(std::make_unique<FileReplacement>(input));
        const std::string_view piece(content), none;
        if (emptyWrites)
            replacements.back()->write(std::span(&none, 1));
        if (!content.empty())
            replacements.back()->write(std::span(&piece, 1));
        if (emptyWrites)
            replacements.back()->write(std::span(&none, 1));
    }
    // Commits, refusing the file at `refused`; gives the indexes told placed, and the error thrown.
    std::string commit(std::size_t refused = SIZE_MAX)
    {
        std::string told;
        try {
            FileReplacement::commitAll(
                replacements, [refused](std::size_t index) { return index != refused; },
                [&told](std::size_t index, const FileError* failure) {
                    told += std::to_string(index) + (failure ? " failed " : " ");
                });
        } catch (const FileError& error) {
            told += std::string("threw: ") + error.what();
            reason = error.reason();
        }
        return told;
    }
};

} // namespace tarnivo::test
