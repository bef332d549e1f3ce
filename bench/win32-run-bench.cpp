// Times the Windows main window as the user waits for it: dropping 5,000 and then 20,000 files onto
// it, until every row is listed, with the longest time the window left a message unanswered
// meanwhile; and converting 5,000 small version 4 EDLs with its Convert, from the click to the
// closing message, beside tarnivo-cli.exe converting the same files. Made for Wine as for Windows.
//
//   tarnivo-win32-run-bench [FOLDER]    (the data goes to a new folder in FOLDER, by default the
//                                        system's temporary folder)
#include "Unit1.h"
#include "edlformat.h"
#include "resource.h"
#include "shelldrop.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Files = 5000;
constexpr int Repeats = 3;
constexpr int DroppedFiles[] = {5000, 20000};
// Targets: the drops listed within these, the window answering within a second throughout, and
// the conversion within 1.1 times the console tool's time.
constexpr double DropTargets[] = {1.0, 3.0};
constexpr double AnswerTarget = 1.0;
constexpr double ConvertTarget = 1.1;

std::vector<fs::path> writeFiles(const fs::path& folder, int count)
{
    std::string content = std::string(tarnivo::Edl4Header) + "\r\n";
    for (int row = 1; row <= 40; ++row)
        content += std::to_string(row) +
                   ";    0;    0.0000;    7188.5714;    1.000000;    FALSE;    FALSE;    0;    FALSE;    TRUE;    "
                   "AUDIO;    \"D:\\take.wav\";    0;    0.0000;    7188.5714;    0.0000;    0.0000;    1.000000;    "
                   "4;    0.000000;    4;    0.000000;    0;    -1;    -2;    2\r\n";
    std::vector<fs::path> files;
    for (int i = 0; i < count; ++i) {
        files.push_back(folder / ("edl-" + std::to_string(i) + ".txt"));
        std::ofstream(files.back(), std::ios::binary) << content;
    }
    return files;
}

struct DropTimes {
    double listed;        // from the drop until every row is listed
    double longestAnswer; // the longest the window took to answer a message meanwhile
};

// One drop onto a new window. Another thread asks the window something every 20 ms, as the
// system does to tell whether a window is responding, and times each answer.
DropTimes dropOnto(const std::vector<fs::path>& files)
{
    tarnivo::TForm1 form(::GetModuleHandleW(nullptr));
    form.show();
    const HWND window = form.handle();
    const HWND grid = ::GetDlgItem(window, IDC_STRINGGRID1);
    std::atomic<double> longestAnswer = 0;
    std::atomic<bool> askerDone = false;
    std::jthread asker([&](std::stop_token stop) {
        for (; !stop.stop_requested(); askerDone = stop.stop_requested()) {
            const Clock::time_point asked = Clock::now();
            DWORD_PTR answer = 0;
            ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer);
            const double took = std::chrono::duration<double>(Clock::now() - asked).count();
            if (took > longestAnswer)
                longestAnswer = took;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const Clock::time_point start = Clock::now();
    ::PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(tarnivo::test::makeDrop(files)), 0);
    MSG message;
    while (ListView_GetItemCount(grid) != static_cast<int>(files.size()) && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::UpdateWindow(window); // the rows drawn belong to the drop
    const double listed = std::chrono::duration<double>(Clock::now() - start).count();
    // The asker may be waiting for an answer: the window goes on answering until it stops.
    asker.request_stop();
    while (!askerDone) {
        if (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&message);
        else
            ::Sleep(1);
    }
    ::DestroyWindow(window);
    return {listed, longestAnswer};
}

// When the closing message shows, and closes it. The box is modal, with its own message loop on the
// window's thread: a hook on that thread sees it activated, without asking the system over and over
// from another thread, which under Wine would slow down the very run it times.
struct ClosingMessage {
    static inline Clock::time_point shown;
    static inline bool closed = false;

    static LRESULT CALLBACK watch(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_ACTIVATE) {
            const HWND box = reinterpret_cast<HWND>(wParam);
            wchar_t title[16] = {};
            ::GetWindowTextW(box, title, static_cast<int>(std::size(title)));
            if (std::wcscmp(title, L"Status") == 0 && !closed) {
                shown = Clock::now();
                closed = true;
                ::PostMessageW(box, WM_CLOSE, 0, 0);
            }
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
};

// One run in a new window: the seconds from pressing Convert to the closing message.
double secondsToConvert(const std::vector<fs::path>& files)
{
    tarnivo::TForm1 form(::GetModuleHandleW(nullptr));
    form.show();
    for (const fs::path& file : files)
        form.AddFile(file);

    ClosingMessage::closed = false;
    const HHOOK hook = ::SetWindowsHookExW(WH_CBT, ClosingMessage::watch, nullptr, ::GetCurrentThreadId());
    const Clock::time_point start = Clock::now();
    ::SendMessageW(form.handle(), WM_COMMAND, MAKEWPARAM(IDC_BUTTON3, BN_CLICKED), 0);
    const HWND add = ::GetDlgItem(form.handle(), IDC_BUTTON1);
    MSG message;
    while (!(ClosingMessage::closed && ::IsWindowEnabled(add)) && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::UnhookWindowsHookEx(hook);
    return std::chrono::duration<double>(ClosingMessage::shown - start).count();
}

// The console tool beside the window program's build, run over the folder's files as a user would
// run it, with a wildcard; the seconds until it ends.
double secondsForConsoleTool(const fs::path& folder)
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path tool = fs::path(self).parent_path().parent_path() / L"cli" / L"tarnivo-cli.exe";
    std::wstring command = L"\"" + tool.native() + L"\" -y *.txt";
    // Its closing line would come between the benchmark's own.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE nowhere = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = nowhere;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const Clock::time_point start = Clock::now();
    const BOOL started = ::CreateProcessW(tool.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          folder.c_str(), &startup, &process);
    ::CloseHandle(nowhere);
    if (!started) {
        std::fprintf(stderr, "cannot start %ls\n", tool.c_str());
        return 0;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return seconds;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The window posts its quit message as it is destroyed; the next one starts afresh.
void forgetQuit()
{
    MSG quit;
    ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    const fs::path parent = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const fs::path folder = parent / ("tarnivo-win32-bench-" + std::to_string(::GetCurrentProcessId()));
    bool met = true;

    for (std::size_t size = 0; size < std::size(DroppedFiles); ++size) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::vector<fs::path> files = writeFiles(folder, DroppedFiles[size]);
        std::vector<double> listed, answers;
        for (int run = 0; run < Repeats; ++run) {
            const DropTimes times = dropOnto(files);
            listed.push_back(times.listed);
            answers.push_back(times.longestAnswer);
            std::printf("  run %d: %6d files listed in %6.3f s; longest unanswered %.3f s\n", run + 1,
                        DroppedFiles[size], times.listed, times.longestAnswer);
            std::fflush(stdout);
            forgetQuit();
        }
        const bool ok = median(listed) <= DropTargets[size] && median(answers) <= AnswerTarget;
        met = met && ok;
        std::printf("drop %6d files onto the window   %6.3f s (target %.0f s); longest unanswered %.3f s (target %.0f s)   %s\n",
                    DroppedFiles[size], median(listed), DropTargets[size], median(answers), AnswerTarget,
                    ok ? "ok" : "MISSED");
        std::fflush(stdout);
    }

    std::vector<double> window, console;
    for (int run = 0; run < Repeats; ++run) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        window.push_back(secondsToConvert(writeFiles(folder, Files)));
        forgetQuit();
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeFiles(folder, Files);
        console.push_back(secondsForConsoleTool(folder));
    }
    fs::remove_all(folder);
    const double ratio = median(window) / median(console);
    met = met && ratio <= ConvertTarget;
    std::printf("convert 5,000 EDLs in the window   %6.3f s; tarnivo-cli.exe %.3f s; %.2f times (target %.1f)   %s\n",
                median(window), median(console), ratio, ConvertTarget, ratio <= ConvertTarget ? "ok" : "MISSED");
    return met ? 0 : 1;
}
