#include "testfiles.h"

#include "edlformat.h"
#include "fileerror.h"
#include "platformfile.h"
#include "programnames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <cstdlib>
#include <random>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include "windowsfile.h"
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace tarnivo::test {

TempFolder::TempFolder()
{
    // Files in a test meet the safe replacement with the names every run gives it, whether or not
    // a run comes first.
    nameTheReplacingProgram();
    std::random_device random;
    for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
        const auto candidate = std::filesystem::temp_directory_path() / ("tarnivo-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate))
            path_ = candidate;
    }
    if (path_.empty())
        throw std::runtime_error("cannot make a test folder");
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::file(const std::string& name, const std::string& content) const
{
    const std::filesystem::path file = path_ / name;
    writeBytes(file, content);
    return file;
}

std::vector<std::string> TempFolder::names() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string patterned(std::size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i % 251);
    return bytes;
}

std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

#ifdef _WIN32
namespace {

// The name of a file in the system beneath Wine; empty on Windows itself.
std::wstring wineHostName(const std::filesystem::path& file)
{
    using UnixName = char* (*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    char* name = unixName ? unixName(file.c_str()) : nullptr;
    if (!name)
        return {};
    const std::wstring hostName = std::filesystem::path(name).wstring();
    HeapFree(GetProcessHeap(), 0, name);
    return hostName;
}

// Wine makes no link for CreateSymbolicLinkW, and removes a link's target in place of the link:
// there a program of the system beneath does both, and Wine follows such links as Windows follows
// its own. Wine does not wait for such a program, so `done` is watched for instead.
void runOnWineHost(const std::wstring& program, const std::wstring& arguments, const std::function<bool()>& done)
{
    std::wstring command = program + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const std::wstring executable = L"Z:\\bin\\" + program;
    if (!CreateProcessW(executable.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        throw std::runtime_error("cannot run " + std::filesystem::path(program).string());
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int tries = 0; tries < 500 && !done(); ++tries)
        Sleep(10);
}

bool isThere(const std::filesystem::path& file)
{
    return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace
#endif

void createSymlink(const std::filesystem::path& target, const std::filesystem::path& link)
{
#ifdef _WIN32
    // The standard library of this compiler makes no links on Windows.
    CreateSymbolicLinkW(link.c_str(), target.filename().c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    if (!isThere(link) && !wineHostName(link).empty())
        runOnWineHost(L"ln", L"-s \"" + target.filename().wstring() + L"\" \"" + wineHostName(link) + L"\"",
                      [&] { return isThere(link); });
    if (!isThere(link))
        throw std::runtime_error("cannot make a link at " + link.string());
#else
    std::filesystem::create_symlink(target, link);
#endif
}

void removeSymlink(const std::filesystem::path& link)
{
#ifdef _WIN32
    if (!wineHostName(link).empty()) {
        runOnWineHost(L"rm", L"\"" + wineHostName(link) + L"\"", [&] { return !isThere(link); });
        return;
    }
#endif
    std::filesystem::remove(link);
}

#ifdef _WIN32
bool makeCaseTwin(const std::filesystem::path& twin, const std::string& content)
{
    const auto staging = twin.parent_path() / "twin-staging";
    writeBytes(staging, content);
    const std::wstring hostStaging = wineHostName(staging);
    if (hostStaging.empty()) {
        std::filesystem::remove(staging);
        return false;
    }
    const std::wstring hostTwin = std::filesystem::path(hostStaging).parent_path().wstring() + L"/" + twin.filename().wstring();
    const auto made = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(twin.parent_path())) {
            if (entry.path().filename() == twin.filename())
                return true;
        }
        return false;
    };
    runOnWineHost(L"mv", L"\"" + hostStaging + L"\" \"" + hostTwin + L"\"", made);
    return made();
}
#endif

void writeBytes(const std::filesystem::path& file, const std::string& content)
{
    std::ofstream(file, std::ios::binary) << content;
}

std::filesystem::path linkedFile(const std::filesystem::path& folder, const std::string& name, const std::string& content)
{
    const std::filesystem::path file = folder / name;
    writeBytes(file, content);
    std::filesystem::create_hard_link(file, folder / ("other-name-of-" + name));
    return file;
}

std::string noSuchFileReason()
{
#ifdef _WIN32
    return reasonOf(ERROR_FILE_NOT_FOUND);
#else
    return "No such file or directory";
#endif
}

std::string errorOf(const std::vector<std::filesystem::path>& files, RunQuestions& questions)
{
    try {
        RunConversion(files, questions);
    } catch (const FileError& error) {
        return error.what();
    }
    return "no error";
}

AtPlacement::AtPlacement(PlacementStep step, const std::filesystem::path& file, std::function<void()> action)
{
    setPlacementObserver([=, done = false](PlacementStep now, const std::filesystem::path& placed) mutable {
        if (now == step && placed == file && !done) {
            done = true;
            action();
        }
    });
}

AtPlacement::~AtPlacement()
{
    setPlacementObserver({});
}

bool hasTemporaryFiles(const TempFolder& folder)
{
    const auto names = folder.names();
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.starts_with(".tarnivo-"); });
}

namespace {

#ifdef _WIN32
constexpr const char* stateVariable = "LOCALAPPDATA";
#else
constexpr const char* stateVariable = "XDG_STATE_HOME";
#endif

void setVariable(const char* name, const std::string& value)
{
#ifdef _WIN32
    _putenv_s(name, value.c_str()); // an empty value removes it
#else
    if (value.empty())
        ::unsetenv(name);
    else
        ::setenv(name, value.c_str(), 1);
#endif
}

} // namespace

KeptCopiesHome::KeptCopiesHome()
{
    if (const char* previous = std::getenv(stateVariable))
        previous_ = previous;
    setVariable(stateVariable, home_.path().string());
}

KeptCopiesHome::~KeptCopiesHome()
{
    setVariable(stateVariable, previous_);
}

std::filesystem::path KeptCopiesHome::folder() const
{
#ifdef _WIN32
    return home() / "Tarnivo";
#else
    return home() / "tarnivo";
#endif
}

std::vector<std::string> KeptCopiesHome::copies() const
{
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), missing))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string edl4(const std::vector<std::string>& rows)
{
    std::string text = std::string(Edl4Header) + "\r\n";
    for (const std::string& row : rows)
        text += row + "\r\n";
    return text;
}

std::string edl5(const std::vector<std::string>& rows)
{
    std::string text = std::string(Edl4Header) + std::string(Edl5HeaderSuffix) + "\r\n";
    for (const std::string& row : rows)
        text += row + std::string(Edl5RowSuffix) + "\r\n";
    return text;
}

#ifndef _WIN32
WriteProtection::WriteProtection(const std::filesystem::path& path)
    : path_(path), permissions_(std::filesystem::status(path).permissions())
{
    if (geteuid() == 0)
        setImmutable(true);
    else
        std::filesystem::permissions(path, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                               std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
}

WriteProtection::~WriteProtection()
{
    if (geteuid() == 0)
        setImmutable(false);
    else
        std::filesystem::permissions(path_, permissions_);
}

void WriteProtection::setImmutable(bool on) const
{
    const int file = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    int flags = 0;
    const bool done = file >= 0 && ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0 &&
                      ::ioctl(file, FS_IOC_SETFLAGS, &(flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL)) == 0;
    if (file >= 0)
        ::close(file);
    if (!done && on)
        throw std::runtime_error("cannot write-protect " + path_.string() + " on this file system");
}
#endif

#ifndef _WIN32
void shareWithTheEditor(const TempFolder& folder, const std::filesystem::path& file, const KeptCopiesHome& kept,
                        std::filesystem::perms folderMode, std::filesystem::perms fileMode)
{
    ASSERT_EQ(::chown(folder.path().c_str(), 0, Editor), 0);
    std::filesystem::permissions(folder.path(), folderMode);
    ASSERT_EQ(::chown(file.c_str(), Colleague, Editor), 0);
    std::filesystem::permissions(file, fileMode);
    ASSERT_EQ(::chown(kept.home().c_str(), Editor, Editor), 0);
}
#endif

} // namespace tarnivo::test
