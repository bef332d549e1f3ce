#include "writelease.h"

#include "fileerror.h"
#include "filesystemkinds.h"
#include "pathtext.h"
#include "platformfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarnivo {

namespace {

// How long the system holds another program's open of a leased file before it takes the lease
// away, less a margin for the moment between looking at the lease and writing.
std::chrono::steady_clock::duration leaseBreakTime()
{
    int seconds = 45;
    if (std::FILE* setting = std::fopen("/proc/sys/fs/lease-break-time", "r")) {
        if (std::fscanf(setting, "%d", &seconds) != 1)
            seconds = 45;
        std::fclose(setting);
    }
    return std::chrono::seconds(std::max(seconds - 1, 0));
}

// Whether a process, by its number, holds the file open.
bool holds(const std::string& process, const struct stat& file)
{
    const std::string folder = "/proc/" + process + "/fd";
    DIR* descriptors = ::opendir(folder.c_str());
    if (!descriptors)
        return false;
    bool found = false;
    for (const dirent* descriptor; !found && (descriptor = ::readdir(descriptors));) {
        struct stat status;
        const std::string link = folder + "/" + descriptor->d_name;
        found = descriptor->d_name[0] != '.' && ::stat(link.c_str(), &status) == 0 && status.st_dev == file.st_dev &&
                status.st_ino == file.st_ino;
    }
    ::closedir(descriptors);
    return found;
}

// The names of the programs other than this one that hold a file open, as far as /proc shows
// them: a user sees the descriptors of the user's own programs, the superuser those of all.
std::vector<std::string> programsHolding(int file)
{
    std::vector<std::string> names;
    struct stat status;
    if (::fstat(file, &status) != 0)
        return names;
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return names;
    const std::string self = std::to_string(::getpid());
    while (const dirent* process = ::readdir(processes)) {
        const std::string id = process->d_name;
        if (id.find_first_not_of("0123456789") != std::string::npos || id == self || !holds(id, status))
            continue;
        // A program names itself, line breaks and all: its name is quoted as a file's is where it
        // holds anything that could act on a terminal or pass for more of the message.
        std::ostringstream comm;
        comm << std::ifstream("/proc/" + id + "/comm").rdbuf();
        std::string name = comm.str();
        if (name.ends_with('\n'))
            name.pop_back();
        if (!name.empty())
            name = shownName(name);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    ::closedir(processes);
    return names;
}

} // namespace

WriteLease::WriteLease(int file, const std::filesystem::path& path, const std::function<bool()>& carryOn)
    : file_(file)
{
    if (!leasesHoldEveryWriter(file))
        return;
    // Programs that hold a file open a moment (an indexer, a thumbnailer, a backup) are waited for.
    constexpr auto wait = std::chrono::seconds(2);
    constexpr auto longestPause = std::chrono::milliseconds(500);
    const Clock::time_point end = Clock::now() + wait;
    Clock::duration pause = std::chrono::milliseconds(10);
    while (::fcntl(file, F_SETLEASE, F_WRLCK) != 0) {
        if (errno != EAGAIN)
            return; // the user may not take one: another user's file
        if (Clock::now() >= end)
            throw inUseByAnotherProgram(path, programsHolding(file));
        observePlacement(PlacementStep::HeldOpen, path);
        if (!carryOn())
            return;
        std::this_thread::sleep_for(std::min(pause, end - Clock::now()));
        pause = std::min<Clock::duration>(pause * 2, longestPause);
    }
    granted_ = true;
    lastWhole_ = Clock::now();
}

WriteLease::State WriteLease::state()
{
    // While a program waits to read the file, and once the lease has become a read lease for it,
    // the lease answers F_RDLCK and still holds writers back; one that waits to write makes it
    // F_UNLCK.
    const int lease = ::fcntl(file_, F_GETLEASE);
    if (lease == F_WRLCK || lease == F_RDLCK) {
        lastWhole_ = Clock::now();
        return State::Whole;
    }
    return Clock::now() - lastWhole_ < leaseBreakTime() ? State::Breaking : State::Lost;
}

} // namespace tarnivo
