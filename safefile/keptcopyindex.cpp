#include "keptcopyindex.h"

#include "contentdigest.h"
#include "pathtext.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tarnivo {

namespace {

constexpr std::size_t NameBytesKept = 150;

// The start of every copy's name: the file's name, cut where no character is split.
std::string namePrefix(const std::filesystem::path& original)
{
    std::string name = pathText(original.filename());
    if (name.size() > NameBytesKept) {
        // Back to the first byte of a character the cut would split, at most three bytes back;
        // bytes that are no UTF-8 character are cut where they stand, so that a name of them keeps
        // as many bytes as any.
        const auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(name[at]); };
        std::size_t cut = NameBytesKept, start = cut;
        while (start > 0 && cut - start < 3 && (byteAt(start) & 0xC0) == 0x80)
            --start;
        const std::size_t length = byteAt(start) >= 0xF0 ? 4 : byteAt(start) >= 0xE0 ? 3 : byteAt(start) >= 0xC0 ? 2 : 1;
        if (start < cut && start + length > cut)
            cut = start;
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

// A lasting identity, as InputFile::lastingIdentity writes it (or an earlier release did), taken
// apart.
struct Identity {
    std::string lasting; // what stays the file's own while it lasts: its inode number and birth, or its file handle
    std::string number;  // what a file made after it was removed may take: its inode number, its volume and index
    std::string device;  // which the system may number anew when the disk comes back
    std::string place;   // its path; none in names of release 1.0.0.0
};

Identity identityFrom(const std::string& text)
{
    std::vector<std::string> fields;
    for (std::size_t begin = 0, end; begin <= text.size(); begin = end + 1) {
        end = std::min(text.find('-', begin), text.size());
        fields.push_back(text.substr(begin, end - begin));
    }
    Identity identity;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& field = fields[i];
        switch (field.empty() ? '\0' : field[0]) {
        case 'b': // the birth's seconds; its nanoseconds follow, hexadecimal without a letter before them
            if (i + 1 < fields.size())
                identity.lasting = identity.number + "-" + field + "-" + fields[++i];
            break;
        case 'h':
            identity.lasting = field;
            break;
        case 'i':
        case 'v':
            identity.number = field;
            break;
        case 'f':
            identity.number += "-" + field;
            break;
        case 'd':
            identity.device = field;
            break;
        case 'p':
            identity.place = field;
            break;
        }
    }
    return identity;
}

enum class Likeness { None, Possible, Certain };

Likeness likeness(const Identity& copy, const Identity& file)
{
    // What is the file's own while it lasts tells, where both have it of one kind.
    if (!copy.lasting.empty() && !file.lasting.empty() && copy.lasting[0] == file.lasting[0])
        return copy.lasting == file.lasting ? Likeness::Certain : Likeness::None;
    if (copy.number.empty() || copy.number != file.number)
        return Likeness::None;
    // Release 1.0.0.0 kept no path, and told the device along with the number.
    if (copy.place.empty())
        return copy.device == file.device ? Likeness::Certain : Likeness::None;
    // The number elsewhere is the file reached through another name, or one made after it was
    // removed, which took its number.
    return copy.place == file.place ? Likeness::Certain : Likeness::Possible;
}

// The lasting identity a kept copy's name carries: after the stamp, and before the attempt's number
// where there is one. Empty for a name that is no copy's.
std::string identityInName(const std::string& name)
{
    std::size_t end = name.size(), dot = name.rfind('.');
    if (dot != std::string::npos && dot + 1 < end &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        end = dot;
        dot = name.rfind('.', end - 1);
    }
    if (dot == std::string::npos || dot + 1 >= end || !stampEndsAt(name, dot))
        return {};
    return name.substr(dot + 1, end - dot - 1);
}

} // namespace

std::string placeIdentity(const std::string& realPath)
{
    ContentDigest digest;
    digest.add(realPath);
    char text[24];
    std::snprintf(text, sizeof text, "-p%llx", static_cast<unsigned long long>(digest.value()));
    return text;
}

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
    if (folder_.empty())
        folder_ = keptCopiesFolder();
    const std::filesystem::path& folder = folder_;
    std::error_code missing;
    const std::filesystem::file_time_type changed = std::filesystem::last_write_time(folder, missing);
    if (listed_ && !missing && changed == changed_ && changeSettled_)
        return;
    const auto now = std::filesystem::file_time_type::clock::now();
    removeKeptCopiesLeftovers();
    names_.clear();
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        names_.push_back(pathText(entry.path().filename()));
    listed_ = !missing;
    changed_ = changed;
    changeSettled_ = now - changed > coarsestStamp;
}

std::optional<FoundCopy> KeptCopyIndex::copyOf(const std::string& identity)
{
    return copyOf([&identity] { return identity; });
}

std::optional<FoundCopy> KeptCopyIndex::copyOf(const std::function<std::string()>& identity)
{
    listIfChanged();
    return names_.empty() ? std::nullopt : listedCopyOf(identity());
}

std::optional<FoundCopy> KeptCopyIndex::listedCopyOf(const std::string& identity)
{
    std::optional<FoundCopy> copy = findCopy(identity);
    std::error_code ignored;
    // Another run may have removed it since it was listed.
    if (copy && !std::filesystem::exists(std::filesystem::symlink_status(copy->path, ignored))) {
        listed_ = false;
        listIfChanged();
        copy = findCopy(identity);
    }
    return copy;
}

std::optional<FoundCopy> KeptCopyIndex::findCopy(const std::string& identity) const
{
    const Identity file = identityFrom(identity);
    std::optional<FoundCopy> found;
    for (const std::string& name : names_) {
        const std::string carried = identityInName(name);
        const Likeness like = carried.empty() ? Likeness::None : likeness(identityFrom(carried), file);
        if (like == Likeness::None || (found && found->certain))
            continue;
        found = FoundCopy{keptCopiesFolder() / pathFromText(name), like == Likeness::Certain};
    }
    return found;
}

} // namespace tarnivo
