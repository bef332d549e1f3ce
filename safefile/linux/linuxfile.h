#pragma once

#include "contentdigest.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

// Small pieces of Linux file handling that the Linux side shares.
namespace tarnivo {

// A file descriptor, closed when its owner ends.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept;

    int get() const { return descriptor_; }
    explicit operator bool() const { return descriptor_ >= 0; }
    // Closes the descriptor held, keeping errno as it was, and holds `descriptor` instead.
    void reset(int descriptor = -1) noexcept;

private:
    int descriptor_ = -1;
};

// Whether a file's status is still as it was read: nothing about it that another program's write,
// rename or removal would change differs.
bool isUnchanged(const struct stat& now, const struct stat& read);

// Which file an open file is, in a form that lasts (numbers of removed files are reused, and devices
// renumbered): its inode number and the time it was made where the file system keeps that;
// elsewhere its device and inode numbers and, where the file system keeps one for the file's life,
// a digest of its handle; then a digest of its real path (placeIdentity). Letters, digits and "-"
// only.
std::string lastingIdentity(int file, const struct stat& status);

// The system's reason for an error number, in the user's words.
std::string reasonOf(int error);

// Opens the regular file `name` in `folder` with `flags` (O_RDONLY or O_RDWR and the like), never
// through a link, and never opening anything else, on which a device could act or a pipe block:
// the name is looked at through a path-only descriptor, and what it was found to be is then opened
// through /proc (without /proc, by its name again, kept only if it is the same file). When the name
// leads to something else, nothing is opened and `status` says what the name leads to (a link, a
// folder, ...); when it cannot be looked at or opened, `status` is empty and errno says why.
Descriptor openRegularFile(int folder, const std::string& name, int flags, struct stat& status);

ssize_t readSome(int file, char* into, std::size_t count, std::uint64_t offset);
// Writes the pieces from `offset` on, resuming after short writes. False, with errno set, on failure.
// `written`, when given, is set to how many bytes were written, also on failure.
bool writeAll(int file, std::span<const std::string_view> pieces, std::uint64_t offset,
              std::uint64_t* written = nullptr);

// How reading a file a part at a time ended.
enum class PartsRead {
    All,     // every byte
    Failed,  // a read failed, errno says why
    Short,   // the file ended early: it is shorter than it was
    Stopped, // the reader of the parts asked to stop, or failed itself
};
// Hands the first `size` bytes of a file to `use` a part at a time, with each part's offset, for as
// long as `use` answers true.
PartsRead readParts(int file, std::uint64_t size,
                    const std::function<bool(std::string_view part, std::uint64_t offset)>& use);
// Adds the first `size` bytes of a file to `digest`. False, with errno set, when they cannot all be
// read.
bool digestBytes(int file, std::uint64_t size, ContentDigest& digest);

// `prefix` followed by letters nobody can guess, in `name`. False when the system gives no
// randomness.
bool randomName(const std::string& prefix, std::string& name);

// Whether an unnamed file can be named later: through its entry in /proc, which chroots and small
// containers may lack.
bool unnamedFilesCanBeNamed();
// A new file in `folder` that no name leads to, gone with its last descriptor unless it is named
// with linkUnnamed (only where `nameable`, as unnamedFilesCanBeNamed() tells). Where the file
// system has no such files, or they could not be named later (no /proc), a new file under a name
// nobody can guess, beginning with `prefix`, whose name is put in `name`, held locked while it is
// open (see removeDeadTemporaries); `name` is left as it was otherwise. An invalid descriptor,
// with errno set, when neither can be made.
Descriptor createUnnamedOrNamed(int folder, std::string& name, const std::string& prefix,
                                bool nameable = unnamedFilesCanBeNamed());
// Removes from `folder` what createUnnamedOrNamed named there with `prefix` for runs that ended
// without removing it (killed, or the machine stopped): what no live process holds, as its maker
// does for as long as it lives. Never anything else, nor through a link. The name of one that
// cannot be removed, with errno set; empty otherwise.
std::string removeDeadTemporaries(int folder, const std::string& prefix);
// Gives an unnamed file `name` in `folder`, never in place of another file. False, with errno set,
// when it cannot have it.
bool linkUnnamed(int file, int folder, const std::string& name);
// Gives an unnamed file a name nobody can guess, beginning with `prefix`, in `folder`, and puts
// it in `name`. False, with errno set and `name` as it was, when it cannot have one.
bool nameUnnamed(int file, int folder, const std::string& prefix, std::string& name);

// How many file descriptors this process holds open.
std::size_t openDescriptorCount();

} // namespace tarnivo
