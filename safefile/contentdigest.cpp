#include "contentdigest.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tarnivo {

namespace {

constexpr std::uint64_t Prime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t Prime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t Prime4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t Prime5 = 0x27D4EB2F165667C5ull;

std::uint64_t read64(const unsigned char* bytes)
{
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::uint32_t read32(const unsigned char* bytes)
{
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::uint64_t round(std::uint64_t lane, std::uint64_t input)
{
    return std::rotl(lane + input * Prime2, 31) * Prime1;
}

std::uint64_t merge(std::uint64_t digest, std::uint64_t lane)
{
    return (digest ^ round(0, lane)) * Prime1 + Prime4;
}

} // namespace

void ContentDigest::addStripe(const unsigned char* stripe)
{
    for (int lane = 0; lane < 4; ++lane)
        lanes_[lane] = round(lanes_[lane], read64(stripe + 8 * lane));
}

void ContentDigest::add(std::string_view bytes)
{
    auto next = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    size_ += left;
    if (pendingSize_ > 0) {
        const std::size_t taken = std::min(left, StripeSize - pendingSize_);
        std::memcpy(pending_ + pendingSize_, next, taken);
        pendingSize_ += taken;
        next += taken;
        left -= taken;
        if (pendingSize_ < StripeSize)
            return;
        addStripe(pending_);
        pendingSize_ = 0;
    }
    for (; left >= StripeSize; next += StripeSize, left -= StripeSize)
        addStripe(next);
    std::memcpy(pending_, next, left);
    pendingSize_ = left;
}

void ContentDigest::addRead(std::uint64_t offset, std::string_view bytes, std::uint64_t limit)
{
    const std::uint64_t end = std::min<std::uint64_t>(offset + bytes.size(), limit);
    if (offset <= size_ && size_ < end)
        add(bytes.substr(static_cast<std::size_t>(size_ - offset), static_cast<std::size_t>(end - size_)));
}

std::uint64_t ContentDigest::value() const
{
    std::uint64_t digest = Prime5;
    if (size_ >= StripeSize) {
        digest = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) + std::rotl(lanes_[3], 18);
        for (std::uint64_t lane : lanes_)
            digest = merge(digest, lane);
    }
    digest += size_;
    const unsigned char* tail = pending_;
    std::size_t left = pendingSize_;
    for (; left >= 8; tail += 8, left -= 8)
        digest = std::rotl(digest ^ round(0, read64(tail)), 27) * Prime1 + Prime4;
    if (left >= 4) {
        digest = std::rotl(digest ^ (read32(tail) * Prime1), 23) * Prime2 + Prime3;
        tail += 4;
        left -= 4;
    }
    for (; left > 0; ++tail, --left)
        digest = std::rotl(digest ^ (*tail * Prime5), 11) * Prime1;
    digest ^= digest >> 33;
    digest *= Prime2;
    digest ^= digest >> 29;
    digest *= Prime3;
    return digest ^ (digest >> 32);
}

} // namespace tarnivo
