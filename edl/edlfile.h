#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace tarnivo {

class FileReplacement;
class InputFile;
class LineReader;

// Whether a file is a version 4 EDL, decided from its first few hundred bytes, so that a large
// file of another kind is never read whole. Throws "Cannot open file" or "Cannot read file".
bool isEdl4(InputFile& file);
bool isEdl4File(const std::filesystem::path& path);

// Hands the version 5 form of the version 4 EDL that `reader` reads to `write`, a part at a time.
// Between parts, `carryOn` is told how many of the file's bytes are converted; when it answers
// false, the conversion ends there and false is returned.
bool writeEdl5(LineReader& reader, const std::function<void(std::span<const std::string_view> pieces)>& write,
               const std::function<bool(std::uint64_t converted)>& carryOn);

// Writes the version 5 form of a version 4 EDL into new content for it, ready to take its place.
// Between parts of the file, `carryOn` is told how many of its bytes are converted; when it
// answers false, the new content is discarded and nothing is given. Throws "Cannot read file",
// "Cannot create file" or "Cannot write file", and the file is then as it was.
std::unique_ptr<FileReplacement> writeEdl5Replacement(InputFile& file,
                                                      const std::function<bool(std::uint64_t converted)>& carryOn);

} // namespace tarnivo
