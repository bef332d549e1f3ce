// Ctrl+C, Ctrl+Break, closing the console, logging off and shutting down, as the console tool
// meets them: the test runs itself again in a process with a console of its own, which converts a
// file and receives the event at a chosen moment, as the system delivers it. Whatever ends the
// process leaves no temporary file, and a file being rewritten in place ends whole: its original
// put back, or its kept copy named on standard error when that cannot be done in time.
#include "consoleevents.h"
#include "conversionrun.h"
#include "pathtext.h"
#include "platformfile.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <optional>

#include <windows.h>

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;
using test::operator<<;

constexpr wchar_t ChildVariable[] = L"TARNIVO_TEST_CHILD";
constexpr DWORD Killed = 9; // stands for an end without any event: the exit status it leaves

// The arguments that runChild gave this process, which runs the test as a child; none otherwise.
std::optional<std::vector<std::string>> childArguments()
{
    wchar_t value[4096];
    const DWORD length = GetEnvironmentVariableW(ChildVariable, value, 4096);
    if (length == 0 || length >= 4096)
        return std::nullopt;
    std::vector<std::string> arguments;
    std::string all = pathText(std::wstring(value, length));
    for (std::size_t begin = 0, end; begin <= all.size(); begin = end + 1) {
        end = std::min(all.find('|', begin), all.size());
        arguments.push_back(all.substr(begin, end - begin));
    }
    return arguments;
}

struct ChildEnd {
    DWORD exitCode = 0;
    std::string output; // standard output and error together
};

// Runs the current test again in a process with a console of its own (no window), where
// childArguments() gives `arguments`.
ChildEnd runChild(const std::vector<std::string>& arguments)
{
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=" +
                           pathFromText(std::string(test.test_suite_name()) + "." + test.name()).wstring();
    std::string joined;
    for (const std::string& argument : arguments)
        joined += (joined.empty() ? "" : "|") + argument;

    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE ours = nullptr, theirs = nullptr;
    if (!CreatePipe(&ours, &theirs, &inherited, 0))
        throw std::runtime_error("cannot make a pipe");
    SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = theirs;
    startup.hStdError = theirs;
    PROCESS_INFORMATION process{};
    SetEnvironmentVariableW(ChildVariable, pathFromText(joined).c_str());
    const bool started = CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &process);
    SetEnvironmentVariableW(ChildVariable, nullptr);
    CloseHandle(theirs);
    if (!started)
        throw std::runtime_error("cannot run the test again");
    ChildEnd end;
    char buffer[4096];
    for (DWORD done = 0; ReadFile(ours, buffer, sizeof buffer, &done, nullptr) && done > 0;)
        end.output.append(buffer, done);
    CloseHandle(ours);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &end.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return end;
}

// Delivers a console event as the system does: Ctrl+C through the console, the others as the
// console host does, on a thread of the process that starts at kernel32's CtrlRoutine (Wine
// generates only Ctrl+C).
void sendConsoleEvent(DWORD event)
{
    if (event == CTRL_C_EVENT) {
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        return;
    }
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "CtrlRoutine")));
    if (!routine)
        throw std::runtime_error("no CtrlRoutine here");
    CloseHandle(CreateThread(nullptr, 0, routine, reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)), 0, nullptr));
}

struct Ending {
    const char* name;
    DWORD event; // or Killed
    bool inPlace;  // the file has a second name, so it is rewritten in place
    bool slowDisk; // putting the original back takes longer than the event waits
};

// In the child: converts `file` and, once its new content is being written (or written over the
// original), ends as `ending` says.
void convertUntilEnded(const fs::path& file, const Ending& ending)
{
    const auto end = [&] {
        if (ending.event == Killed)
            TerminateProcess(GetCurrentProcess(), Killed);
        sendConsoleEvent(ending.event);
        for (int tries = 0; tries < 500 && !DeferredTermination::requested(); ++tries)
            Sleep(10);
        if (ending.slowDisk)
            Sleep(3000);
    };
    ScriptedQuestions questions;
    bool ended = false;
    questions.onProgress = [&](std::size_t, std::uint64_t, std::uint64_t) {
        if (!ending.inPlace && !std::exchange(ended, true))
            end();
    };
    AtPlacement overwriting(PlacementStep::InPlacePartWritten, file, end);
    errorOf({file}, questions);
    ADD_FAILURE() << "the process was not ended";
}

class ConsoleEvents : public testing::TestWithParam<Ending> {};

TEST_P(ConsoleEvents, LeaveNoTemporaryFileAndNoFileHalfRewritten)
{
    const Ending& ending = GetParam();
    if (const auto arguments = childArguments()) {
        convertUntilEnded(pathFromText(arguments->at(0)), ending);
        return;
    }
    TempFolder folder;
    KeptCopiesHome kept;
    const std::string original = edl4(std::vector<std::string>(60000, "1;    0;    0.0000;    AUDIO")); // parts
    const auto file = folder.file("big.txt", original);
    if (ending.inPlace)
        fs::create_hard_link(file, folder.path() / "big-too.txt");
    const auto names = folder.names();

    const ChildEnd end = runChild({pathText(file)});

    EXPECT_EQ(end.exitCode, ending.event == Killed ? Killed : DWORD(STATUS_CONTROL_C_EXIT)) << end.output;
    EXPECT_EQ(folder.names(), names);
    const auto copies = kept.copies();
    if (ending.slowDisk) {
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(copies[0].starts_with("big.txt.")) << copies[0];
        const fs::path copy = kept.folder() / copies[0];
        EXPECT_TRUE(readBytes(copy) == original);
        const std::string named = "tarnivo_core_tests: " + file.string() +
                                  " was left half rewritten; its original content is kept in " + copy.string() + "\n";
        EXPECT_NE(end.output.find(named), std::string::npos) << end.output;
    } else {
        EXPECT_TRUE(readBytes(file) == original);
        EXPECT_TRUE(copies.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ConsoleEvents,
    testing::Values(Ending{"CtrlCWhileWritingNewContent", CTRL_C_EVENT, false, false},
                    Ending{"KilledWhileWritingNewContent", Killed, false, false},
                    Ending{"CtrlCWhileRewritingInPlace", CTRL_C_EVENT, true, false},
                    Ending{"CtrlBreakWhileRewritingInPlace", CTRL_BREAK_EVENT, true, false},
                    Ending{"ConsoleClosedWhileRewritingInPlace", CTRL_CLOSE_EVENT, true, false},
                    Ending{"LogoffWhileRewritingInPlace", CTRL_LOGOFF_EVENT, true, false},
                    Ending{"ShutdownWhileRewritingInPlace", CTRL_SHUTDOWN_EVENT, true, false},
                    Ending{"ConsoleClosedWhileRewritingOnASlowDisk", CTRL_CLOSE_EVENT, true, true}),
    ByName());

} // namespace
} // namespace tarnivo::test
