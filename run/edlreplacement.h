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

// An opened file as the format reads it. With a `head`, its first bytes are read once, as many as
// a small file holds, for the recognition and the conversion both; the end, once a read has found
// it, is not read for again. (Whatever changes the file after it was read is found before it is
// replaced.)
class InputFileBytes : public ByteSource {
public:
    static constexpr std::size_t HeadSize = 64 << 10;

    explicit InputFileBytes(InputFile& file, std::size_t head = 0) : file_(file), headWanted_(head) {}

    InputFile& file() const { return file_; }
    std::uint64_t size() const override;
    // Throws "Cannot read file".
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t count) override;

private:
    InputFile& file_;
    std::size_t headWanted_;
    std::unique_ptr<char[]> head_;
    std::size_t headSize_ = 0;
    bool headRead_ = false;
    std::uint64_t end_ = UINT64_MAX; // where a read found the file to end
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
// The same, from the bytes of a file whose kind was read through them.
std::unique_ptr<FileReplacement> writeEdl5Replacement(InputFileBytes& bytes,
                                                      const std::function<bool(std::uint64_t converted)>& carryOn);

} // namespace tarnivo
