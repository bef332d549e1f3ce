#pragma once

// The one place that knows kinds of file system. Each question has a list of its own, because each
// rests on a different property of a kind, and a kind is named only where that property is known:
//
//   keepsFineTimes         Times finer than a second, so that any change after a file was read
//                          moves them: ext4, XFS, Btrfs, tmpfs, F2FS and ZFS on Linux, NTFS and
//                          ReFS on Windows. Not NFS, whose times are the server's, of a fineness no
//                          client can tell; not FAT (two seconds) or exFAT (ten milliseconds).
//   leasesHoldEveryWriter  (Linux) Every write to a file passes through this kernel, so that a lease
//                          taken here holds every other writer back: the local kinds ext4, XFS,
//                          Btrfs, tmpfs and F2FS. Not NFS, FUSE or an overlay, whose files can be
//                          written past this kernel; ZFS, kept outside the kernel's own tree, is
//                          not relied on for it.
//   keepsLastingHandles    (Linux) A file's handle is kept for as long as the file lasts, across
//                          mounts, and never given to another file: the inode number and generation
//                          of ext2 to ext4, XFS, Btrfs, tmpfs and F2FS, and NFS, whose handle is the
//                          server's. FUSE hands out handles that a file system need not keep.
//   isOnOverlay            (Linux) An overlay, whose lower layers' files are copied up when written,
//                          parting a file with several names from its other names.
#ifdef _WIN32
#include <windows.h>
#endif

namespace tarnivo {

#ifdef _WIN32
// Wine names every file system NTFS: there the times tell.
bool keepsFineTimes(HANDLE file);
#else
// ext2 and ext3 call themselves ext4 too, and their small inodes keep whole seconds: their times
// show that.
bool keepsFineTimes(int file);
bool leasesHoldEveryWriter(int file);
bool keepsLastingHandles(int file);
bool isOnOverlay(int file);
#endif

} // namespace tarnivo
