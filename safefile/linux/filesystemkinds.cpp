#include "filesystemkinds.h"

#include <linux/magic.h>
#include <sys/statfs.h>

namespace tarnivo {

namespace {

constexpr long ZfsMagic = 0x2fc12fc1;

// The kind of file system the file lies on; 0 when the system does not tell.
long kindOf(int file)
{
    struct statfs system;
    return ::fstatfs(file, &system) == 0 ? static_cast<long>(system.f_type) : 0;
}

// The local kinds of the kernel's own tree that every question below has found true of them.
bool isWellKnownLocal(long kind)
{
    switch (kind) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 as well
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

bool keepsFineTimes(int file)
{
    const long kind = kindOf(file);
    return isWellKnownLocal(kind) || kind == ZfsMagic;
}

bool leasesHoldEveryWriter(int file)
{
    return isWellKnownLocal(kindOf(file));
}

bool keepsLastingHandles(int file)
{
    const long kind = kindOf(file);
    return isWellKnownLocal(kind) || kind == NFS_SUPER_MAGIC;
}

bool isOnOverlay(int file)
{
    return kindOf(file) == OVERLAYFS_SUPER_MAGIC;
}

} // namespace tarnivo
