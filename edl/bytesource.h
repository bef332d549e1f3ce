#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnivo {

// Where the format reads a file's bytes from, a part at a time: the run gives it the file it
// opened, the tests and the fuzz target give it bytes in memory. The format itself opens nothing.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The size the bytes had when they were opened; a read may still find more or fewer.
    virtual std::uint64_t size() const = 0;
    // Reads up to `count` bytes from `offset` into `buffer`, fewer only at the end, and says how
    // many. Errors are the source's own to throw.
    virtual std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t count) = 0;
};

// Bytes already in memory, which must outlive the source.
class BytesInMemory : public ByteSource {
public:
    explicit BytesInMemory(std::string_view bytes) : bytes_(bytes) {}

    std::uint64_t size() const override { return bytes_.size(); }
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t count) override
    {
        if (offset >= bytes_.size())
            return 0;
        return bytes_.copy(buffer, count, static_cast<std::size_t>(offset));
    }

private:
    std::string_view bytes_;
};

} // namespace tarnivo
