// Tells what the windows on the screen show, for a test that drives them with real input:
// every visible top-level window with its caption and place, its controls with their texts,
// places and states, and the rows of a list, which it reads from the program that owns them.
//
//   tarnivo-window-probe                   describes every visible window
//   tarnivo-window-probe CAPTION           describes the visible windows with that caption
//
// One line each, places in screen pixels:
//   window X Y WIDTH HEIGHT CAPTION
//   menu X Y WIDTH HEIGHT                    (an open menu, when no caption is given)
//   control X Y WIDTH HEIGHT enabled|disabled CLASS TEXT
//   row INDEX X Y WIDTH HEIGHT IMAGE current|other TEXT
//   outcome INDEX TEXT                       (a list's second column, where it has one)
// with line breaks in texts written as \n. A row's texts are what the list tells any program
// that asks, assistive technology among them.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(std::wstring_view text)
{
    std::wstring escaped;
    for (const wchar_t c : text) {
        if (c == L'\n')
            escaped += L"\\n";
        else if (c != L'\r')
            escaped += c;
    }
    const int size = static_cast<int>(escaped.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, escaped.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, escaped.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

std::wstring textOf(HWND window)
{
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)), L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()) + 1)));
    return text;
}

std::wstring classOf(HWND window)
{
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return name;
}

void printPlace(const RECT& rect)
{
    std::printf(" %ld %ld %ld %ld", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// The list's memory requests go to its own process: the list reads and writes them there.
class RemoteBuffer {
public:
    RemoteBuffer(HWND window, std::size_t size) : size_(size)
    {
        DWORD id = 0;
        ::GetWindowThreadProcessId(window, &id);
        process_ = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
        if (process_)
            address_ = ::VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~RemoteBuffer()
    {
        if (address_)
            ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_)
            ::CloseHandle(process_);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    bool valid() const { return address_ != nullptr; }
    char* address(std::size_t offset = 0) const { return static_cast<char*>(address_) + offset; }
    void write(const void* data, std::size_t size, std::size_t offset = 0) const
    {
        ::WriteProcessMemory(process_, address(offset), data, size, nullptr);
    }
    void read(void* data, std::size_t size, std::size_t offset = 0) const
    {
        ::ReadProcessMemory(process_, address(offset), data, size, nullptr);
    }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
};

void printRows(HWND list)
{
    RemoteBuffer remote(list, 1 << 17);
    if (!remote.valid())
        return;
    const std::size_t textOffset = 4096;
    const int count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
        item.iItem = row;
        item.stateMask = LVIS_FOCUSED;
        item.pszText = reinterpret_cast<wchar_t*>(remote.address(textOffset));
        item.cchTextMax = static_cast<int>((remote.size() - textOffset) / sizeof(wchar_t));
        remote.write(&item, sizeof item);
        ::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote.address()));
        remote.read(&item, sizeof item);
        std::wstring text(static_cast<std::size_t>(item.cchTextMax), L'\0');
        remote.read(text.data(), text.size() * sizeof(wchar_t), textOffset);
        text.resize(text.find(L'\0'));

        RECT place{LVIR_BOUNDS, 0, 0, 0};
        remote.write(&place, sizeof place);
        ::SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote.address()));
        remote.read(&place, sizeof place);
        ::MapWindowPoints(list, HWND_DESKTOP, reinterpret_cast<POINT*>(&place), 2);

        std::printf("row %d", row);
        printPlace(place);
        std::printf(" %d %s %s\n", item.iImage, (item.state & LVIS_FOCUSED) ? "current" : "other", utf8(text).c_str());

        const HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
        if (!header || ::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0) < 2)
            continue;
        LVITEMW outcome{};
        outcome.iSubItem = 1;
        outcome.pszText = reinterpret_cast<wchar_t*>(remote.address(textOffset));
        outcome.cchTextMax = static_cast<int>((remote.size() - textOffset) / sizeof(wchar_t));
        remote.write(&outcome, sizeof outcome);
        const auto length = static_cast<std::size_t>(
            ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote.address())));
        text.assign(length, L'\0');
        remote.read(text.data(), length * sizeof(wchar_t), textOffset);
        std::printf("outcome %d %s\n", row, utf8(text).c_str());
    }
}

BOOL CALLBACK printControl(HWND control, LPARAM)
{
    if (!::IsWindowVisible(control))
        return TRUE;
    RECT place{};
    ::GetWindowRect(control, &place);
    const std::wstring kind = classOf(control);
    std::printf("control");
    printPlace(place);
    std::printf(" %s %s %s\n", ::IsWindowEnabled(control) ? "enabled" : "disabled", utf8(kind).c_str(),
                utf8(textOf(control)).c_str());
    if (kind == WC_LISTVIEWW)
        printRows(control);
    return TRUE;
}

BOOL CALLBACK printWindow(HWND window, LPARAM wanted)
{
    const std::wstring caption = textOf(window);
    const auto* only = reinterpret_cast<const wchar_t*>(wanted);
    if (!::IsWindowVisible(window))
        return TRUE;
    RECT place{};
    ::GetWindowRect(window, &place);
    if (!only && classOf(window) == L"#32768") {
        std::printf("menu");
        printPlace(place);
        std::printf("\n");
        return TRUE;
    }
    if (caption.empty() || (only && caption != only))
        return TRUE;
    std::printf("window");
    printPlace(place);
    std::printf(" %s\n", utf8(caption).c_str());
    ::EnumChildWindows(window, printControl, 0);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    ::EnumWindows(printWindow, reinterpret_cast<LPARAM>(argc > 1 ? argv[1] : nullptr));
    return 0;
}
