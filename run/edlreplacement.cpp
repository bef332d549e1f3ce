#include "edlreplacement.h"

#include "linereader.h"
#include "platformfile.h"

#include <algorithm>

namespace tarnivo {

std::uint64_t InputFileBytes::size() const
{
    return file_.size();
}

std::size_t InputFileBytes::readAt(std::uint64_t offset, char* buffer, std::size_t count)
{
    if (!headRead_ && offset == 0 && headWanted_ > 0) {
        headRead_ = true;
        // A byte beyond the size the file had when opened, to see its end.
        const std::size_t wanted =
            std::max(count, static_cast<std::size_t>(std::min<std::uint64_t>(headWanted_, file_.size() + 1)));
        head_ = std::make_unique_for_overwrite<char[]>(wanted);
        headSize_ = file_.readAt(0, head_.get(), wanted);
        if (headSize_ < wanted)
            end_ = headSize_;
    }
    std::size_t done = 0;
    if (offset < headSize_) {
        done = std::min(count, headSize_ - static_cast<std::size_t>(offset));
        std::copy_n(head_.get() + offset, done, buffer);
        if (done == count || headSize_ == end_)
            return done;
    }
    if (offset + done >= end_)
        return done;
    const std::size_t read = file_.readAt(offset + done, buffer + done, count - done);
    if (read < count - done)
        end_ = offset + done + read;
    return done + read;
}

EdlKind edlKind(InputFile& file)
{
    InputFileBytes bytes(file);
    return edlKind(bytes);
}

EdlKind edlKindOfFile(const std::filesystem::path& path)
{
    InputFile file(path);
    return edlKind(file);
}

std::unique_ptr<FileReplacement> writeEdl5Replacement(InputFile& file,
                                                      const std::function<bool(std::uint64_t converted)>& carryOn)
{
    InputFileBytes bytes(file);
    return writeEdl5Replacement(bytes, carryOn);
}

std::unique_ptr<FileReplacement> writeEdl5Replacement(InputFileBytes& bytes,
                                                      const std::function<bool(std::uint64_t converted)>& carryOn)
{
    auto replacement = std::make_unique<FileReplacement>(bytes.file());
    LineReader reader(bytes);
    const auto write = [&replacement](std::span<const std::string_view> pieces) { replacement->write(pieces); };
    if (!writeEdl5(reader, write, carryOn))
        return nullptr;
    return replacement;
}

} // namespace tarnivo
