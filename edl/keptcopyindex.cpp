#include "keptcopyindex.h"

#include "pathtext.h"

#include <algorithm>
#include <chrono>

namespace tarnivo {

namespace {

constexpr std::size_t NameBytesKept = 150;

// The start of every copy's name: the file's name, cut where no character is split.
std::string namePrefix(const std::filesystem::path& original)
{
    std::string name = pathText(original.filename());
    if (name.size() > NameBytesKept) {
        std::size_t cut = NameBytesKept;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name + ".";
}

// Whether a stamp as keptCopyName writes it ends just before `end`.
bool stampEndsAt(const std::string& name, std::size_t end)
{
    constexpr std::string_view shape = "dddd-dd-dd_dddddd";
    if (end < shape.size() + 1 || name[end - shape.size() - 1] != '.')
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = name[end - shape.size() + i];
        if (shape[i] == 'd' ? (c < '0' || c > '9') : c != shape[i])
            return false;
    }
    return true;
}

} // namespace

std::string keptCopyName(const std::filesystem::path& original, const std::string& identity, std::time_t made,
                         int attempt)
{
    std::tm local{};
#ifdef _WIN32
    ::localtime_s(&local, &made);
#else
    ::localtime_r(&made, &local);
#endif
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H%M%S", &local);
    std::string name = namePrefix(original) + stamp + "." + identity;
    if (attempt > 1) {
        name += '.';
        name += std::to_string(attempt);
    }
    return name;
}

// The folder is listed again only when it changed since. A change stamped with the same time as
// the one before would not show on a file system that stamps whole seconds (or two), so a listing
// made that soon after the last change is not relied on.
void KeptCopyIndex::listIfChanged()
{
    constexpr auto coarsestStamp = std::chrono::seconds(2);
    const std::filesystem::path folder = keptCopiesFolder();
    std::error_code missing;
    const std::filesystem::file_time_type changed = std::filesystem::last_write_time(folder, missing);
    if (listed_ && !missing && changed == changed_ && changeSettled_)
        return;
    const auto now = std::filesystem::file_time_type::clock::now();
    names_.clear();
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        names_.push_back(pathText(entry.path().filename()));
    listed_ = !missing;
    changed_ = changed;
    changeSettled_ = now - changed > coarsestStamp;
}

std::optional<std::filesystem::path> KeptCopyIndex::copyOf(const std::string& identity)
{
    listIfChanged();
    std::optional<std::filesystem::path> copy = findCopy(identity);
    std::error_code ignored;
    // Another run may have removed it since it was listed.
    if (copy && !std::filesystem::exists(std::filesystem::symlink_status(*copy, ignored))) {
        listed_ = false;
        listIfChanged();
        copy = findCopy(identity);
    }
    return copy;
}

std::optional<std::filesystem::path> KeptCopyIndex::findCopy(const std::string& identity) const
{
    const std::string identityPart = "." + identity;
    // The identity follows the stamp, and ends the name or comes before the attempt's number.
    const auto matches = [&](const std::string& name) {
        for (std::size_t at = name.find(identityPart); at != std::string::npos; at = name.find(identityPart, at + 1)) {
            const std::size_t end = at + identityPart.size();
            if (stampEndsAt(name, at) && (end == name.size() || name[end] == '.'))
                return true;
        }
        return false;
    };
    const auto found = std::find_if(names_.begin(), names_.end(), matches);
    if (found == names_.end())
        return std::nullopt;
    return keptCopiesFolder() / pathFromText(*found);
}

} // namespace tarnivo
