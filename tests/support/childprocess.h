#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarnivo::test {

// How a child process ended and what it reported.
struct ChildResult {
    int status = -1;    // as waitpid gives it
    std::string report; // what the body returned, or why it threw
    std::string errors; // what it wrote to standard error
    bool succeeded() const;
    int signal() const; // the signal that ended it, or 0
};

// Runs `body` in a child process and hands back what it returns: for what must not touch the
// test's own process, such as another user's rights, resource limits and signals.
ChildResult inChild(const std::function<std::string()>& body);

// Another program: a shell script run with `arguments` as $1, $2, ..., whose standard output is
// read here. It is ended, if it has not ended by then, when this ends.
class OtherProgram {
public:
    OtherProgram(const std::string& script, const std::vector<std::string>& arguments);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Waits for it to write a line, as it does once it has done what a test waits for.
    void waitForLine();
    void waitForItsEnd();

private:
    pid_t process_ = -1;
    std::FILE* output_ = nullptr;
};

// In a child: becomes a user and group other than the superuser's, with no further groups.
void becomeUser(uid_t user, gid_t group);

// In a child: gives it mounts of its own, so that what it mounts (a small disk, a folder hiding
// another) is seen by it alone and gone with it.
void useOwnMounts();
// In a child with its own mounts: mounts a new, empty file system of `size` bytes at `folder`.
void mountEmpty(const std::string& folder, std::size_t size = 1 << 20);

} // namespace tarnivo::test
