#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tarnivo {

class ByteSource;
class LineReader;

// What a file's first line says it is: a version 4 EDL, an EDL already in a later layout, or
// anything else.
enum class EdlKind { Version4, Later, Other };

// Decided from a file's first few hundred bytes, so that a large file of another kind is never
// read whole. Throws what the source throws.
EdlKind edlKind(ByteSource& file);
// As outcomes and --check say it: "version 4 EDL", "already in a later layout", "not a version 4 EDL".
std::string edlKindText(EdlKind kind);

// Hands the version 5 form of the version 4 EDL that `reader` reads to `write`, a part at a time.
// Between parts, `carryOn` is told how many of the file's bytes are converted; when it answers
// false, the conversion ends there and false is returned.
bool writeEdl5(LineReader& reader, const std::function<void(std::span<const std::string_view> pieces)>& write,
               const std::function<bool(std::uint64_t converted)>& carryOn);

} // namespace tarnivo
