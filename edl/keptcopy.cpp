#include "keptcopy.h"

#include "fileerror.h"
#include "pathtext.h"
#include "platformfile.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo {

namespace {

// The folder, made as the XDG base directory rules ask (each missing part private to the user),
// and opened. An invalid descriptor, with errno set, when it cannot be.
Descriptor openKeptCopiesFolder()
{
    const std::filesystem::path folder = keptCopiesFolder();
    if (folder.empty()) {
        errno = ENOENT;
        return Descriptor();
    }
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return Descriptor();
    }
    return Descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::string cannotKeepCopy(int error)
{
    if (keptCopiesFolder().empty())
        return "Cannot keep a copy of the original: neither XDG_STATE_HOME nor HOME names a folder";
    return "Cannot keep a copy of the original in " + pathText(keptCopiesFolder()) + ": " + reasonOf(error);
}

// The original's name, then when the copy was made, so that a user can tell the copies apart.
std::string copyNamePrefix(const std::filesystem::path& original)
{
    std::string name = original.filename().native().substr(0, 150);
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, ".%Y-%m-%d_%H%M%S.", &local);
    return name + stamp;
}

} // namespace

std::filesystem::path keptCopiesFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::filesystem::path(state) / "tarnivo";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return {};
    return std::filesystem::path(home) / ".local" / "state" / "tarnivo";
}

KeptCopy KeptCopy::make(const std::filesystem::path& original, int from, std::uint64_t size)
{
    KeptCopy copy;
    copy.size_ = size;
    copy.folder_ = openKeptCopiesFolder();
    // The copy is named once it is whole and on disk, where the file system allows, so that a
    // copy that can be found is a whole one.
    if (copy.folder_)
        copy.file_ = createUnnamedOrNamed(copy.folder_.get(), copy.name_, copyNamePrefix(original));
    if (!copy.file_)
        throw cannotWrite(original, cannotKeepCopy(errno));
    const bool named = !copy.name_.empty();
    if (!copyBytes(from, copy.file_.get(), size) || ::fsync(copy.file_.get()) != 0 ||
        (!named && !nameUnnamed(copy.file_.get(), copy.folder_.get(), copyNamePrefix(original), copy.name_)) ||
        ::fsync(copy.folder_.get()) != 0) {
        const int error = errno;
        copy.remove();
        throw cannotWrite(original, cannotKeepCopy(error));
    }
    return copy;
}

bool KeptCopy::restore(int target) noexcept
{
    return copyBytes(file_.get(), target, size_) && ::ftruncate(target, static_cast<off_t>(size_)) == 0 &&
           ::fsync(target) == 0;
}

void KeptCopy::remove() noexcept
{
    if (folder_ && !name_.empty())
        ::unlinkat(folder_.get(), name_.c_str(), 0);
    name_.clear();
}

std::string KeptCopy::pathText() const
{
    return tarnivo::pathText(keptCopiesFolder() / name_);
}

Descriptor createUnnamedInKeptCopies(const std::filesystem::path& original)
{
    Descriptor folder = openKeptCopiesFolder();
    if (!folder)
        throw cannotCreate(original, cannotKeepCopy(errno));
    std::string name;
    Descriptor file = createUnnamedOrNamed(folder.get(), name);
    if (!name.empty())
        ::unlinkat(folder.get(), name.c_str(), 0);
    if (!file)
        throw cannotCreate(original, cannotKeepCopy(errno));
    return file;
}

} // namespace tarnivo
