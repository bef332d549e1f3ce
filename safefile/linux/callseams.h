#pragma once

#include <cstdio>
#include <unistd.h>

// For tests: the calls through which new content is named and takes a file's name, and files are made
// durable, so that a test can make them fail at a chosen file as a disk or file system would, and
// where the system tells how much waits to be written, which decides how files are flushed. They
// are the system's own unless a test sets them.
namespace tarnivo::seams {

inline int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags) = ::linkat;
inline int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to) = ::renameat;
inline int (*fsync)(int file) = ::fsync;
inline int (*syncfs)(int onFileSystem) = ::syncfs;
inline const char* memoryInfo = "/proc/meminfo";

} // namespace tarnivo::seams
