#include "childprocess.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <grp.h>
#include <sched.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnivo::test {

bool ChildResult::succeeded() const
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int ChildResult::signal() const
{
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

ChildResult inChild(const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("cannot make a pipe");
    std::FILE* errors = std::tmpfile();
    if (!errors)
        throw std::runtime_error("cannot make a file for standard error");
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot start a child process");
    if (child == 0) {
        ::close(channel[0]);
        ::dup2(::fileno(errors), 2);
        int code = 0;
        std::string report;
        try {
            report = body();
        } catch (const std::exception& error) {
            report = std::string("threw: ") + error.what();
            code = 2;
        }
        for (std::size_t written = 0; written < report.size();) {
            const ssize_t done = ::write(channel[1], report.data() + written, report.size() - written);
            if (done <= 0)
                break;
            written += static_cast<std::size_t>(done);
        }
        ::_exit(code);
    }
    ::close(channel[1]);
    ChildResult result;
    char buffer[4096];
    for (ssize_t done; (done = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.report.append(buffer, static_cast<std::size_t>(done));
    ::close(channel[0]);
    ::waitpid(child, &result.status, 0);
    std::rewind(errors);
    for (std::size_t done; (done = std::fread(buffer, 1, sizeof buffer, errors)) > 0;)
        result.errors.append(buffer, done);
    std::fclose(errors);
    return result;
}

OtherProgram::OtherProgram(const std::string& script, const std::vector<std::string>& arguments)
{
    int output[2];
    if (::pipe(output) != 0)
        throw std::runtime_error("cannot make a pipe");
    std::vector<const char*> command{"sh", "-c", script.c_str(), "sh"};
    for (const std::string& argument : arguments)
        command.push_back(argument.c_str());
    command.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, output[0]);
    const int spawned =
        ::posix_spawn(&process_, "/bin/sh", &actions, nullptr, const_cast<char* const*>(command.data()), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    output_ = ::fdopen(output[0], "r");
    if (spawned != 0 || !output_)
        throw std::runtime_error("cannot start another program");
}

OtherProgram::~OtherProgram()
{
    if (process_ > 0)
        ::kill(process_, SIGKILL);
    waitForItsEnd();
    std::fclose(output_);
}

void OtherProgram::waitForLine()
{
    char line[64];
    if (!std::fgets(line, sizeof line, output_))
        throw std::runtime_error("the other program ended without a word");
}

void OtherProgram::waitForItsEnd()
{
    if (process_ > 0)
        ::waitpid(process_, nullptr, 0);
    process_ = -1;
}

void becomeUser(uid_t user, gid_t group)
{
    if (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 || ::setresuid(user, user, user) != 0)
        throw std::runtime_error("cannot become another user");
}

void useOwnMounts()
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        throw std::runtime_error("cannot have mounts of its own (this needs root)");
}

void mountEmpty(const std::string& folder, std::size_t size)
{
    const std::string options = "size=" + std::to_string(size);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        throw std::runtime_error("cannot mount a file system at " + folder);
}

} // namespace tarnivo::test
