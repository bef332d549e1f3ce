#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tarnivo {

class FileReplacement;
class InputFile;
class LineReader;

// What a file's first line says it is: a version 4 EDL, an EDL already in a later layout, or
// anything else.
enum class EdlKind { Version4, Later, Other };

// Decided from a file's first few hundred bytes, so that a large file of another kind is never
// read whole. Throws "Cannot open file" or "Cannot read file".
EdlKind edlKind(InputFile& file);
EdlKind edlKindOfFile(const std::filesystem::path& path);
// As outcomes and --check say it: "version 4 EDL", "already in a later layout", "not a version 4 EDL".
std::string edlKindText(EdlKind kind);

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
