#pragma once

#include "bytesource.h"
#include "edlfile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace tarnivo {

class FileReplacement;
class InputFile;

// An opened file as the format reads it.
class InputFileBytes : public ByteSource {
public:
    explicit InputFileBytes(InputFile& file) : file_(file) {}

    std::uint64_t size() const override;
    // Throws "Cannot read file".
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t count) override;

private:
    InputFile& file_;
};

// Throws "Cannot open file" or "Cannot read file".
EdlKind edlKind(InputFile& file);
EdlKind edlKindOfFile(const std::filesystem::path& path);

// Writes the version 5 form of a version 4 EDL into new content for it, ready to take its place.
// Between parts of the file, `carryOn` is told how many of its bytes are converted; when it
// answers false, the new content is discarded and nothing is given. Throws "Cannot read file",
// "Cannot create file" or "Cannot write file", and the file is then as it was.
std::unique_ptr<FileReplacement> writeEdl5Replacement(InputFile& file,
                                                      const std::function<bool(std::uint64_t converted)>& carryOn);

} // namespace tarnivo
