#pragma once

#include <cstdint>
#include <string_view>

namespace tarnivo {

// A 64-bit digest of bytes added in order (the XXH64 function), for telling whether a file still
// holds what was read when its size and times cannot tell.
class ContentDigest {
public:
    void add(std::string_view bytes);
    // Adds what `bytes`, read from `offset` of a file, hold beyond the bytes added so far, up to the
    // file's first `limit` bytes: a file read in order from its start, parts read again left out.
    void addRead(std::uint64_t offset, std::string_view bytes, std::uint64_t limit);
    std::uint64_t value() const;
    // How many bytes were added.
    std::uint64_t size() const { return size_; }

private:
    static constexpr std::size_t StripeSize = 32;

    void addStripe(const unsigned char* stripe);

    std::uint64_t lanes_[4] = {0x9E3779B185EBCA87ull + 0xC2B2AE3D27D4EB4Full, 0xC2B2AE3D27D4EB4Full, 0,
                               0 - 0x9E3779B185EBCA87ull};
    unsigned char pending_[StripeSize] = {};
    std::size_t pendingSize_ = 0;
    std::uint64_t size_ = 0;
};

} // namespace tarnivo
