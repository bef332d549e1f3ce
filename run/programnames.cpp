#include "programnames.h"

#include "pathtext.h"
#include "replacingprogram.h"

#include <filesystem>
#include <mutex>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

namespace tarnivo {

namespace {

#ifdef _WIN32
std::string programName()
{
    std::wstring module(MAX_PATH, L'\0');
    DWORD length;
    while ((length = ::GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()))) == module.size())
        module.resize(module.size() * 2);
    module.resize(length);
    return pathText(std::filesystem::path(module).stem());
}

// A console takes the text as UTF-16, whatever its code page; a file or pipe takes the bytes.
void writeToStandardError(const std::string& text)
{
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0, written = 0;
    if (::GetConsoleMode(error, &mode)) {
        const std::wstring wide = pathFromText(text).native();
        ::WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else if (error && error != INVALID_HANDLE_VALUE) {
        ::WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}
#else
std::string programName()
{
    return program_invocation_short_name;
}

void writeToStandardError(const std::string& text)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}
#endif

} // namespace

void nameTheReplacingProgram()
{
    static std::once_flag named;
    std::call_once(named, [] {
#ifdef _WIN32
        const char* folder = "Tarnivo";
#else
        const char* folder = "tarnivo";
#endif
        setReplacingProgram({folder, ".tarnivo-", [](const std::string& sentence) {
                                 writeToStandardError(programName() + ": " + sentence + "\n");
                             }});
    });
}

} // namespace tarnivo
