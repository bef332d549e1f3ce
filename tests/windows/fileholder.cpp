// Holds a file open for reading, as a virus scanner, the search indexer or a sync client does just
// after the file changed: tarnivo-file-holder FILE SHARE MILLISECONDS. SHARE says what others may
// do with the file meanwhile: any of r (read), w (write) and d (delete), or - for nothing. Says
// "holding" on standard output once the file is open; 0 milliseconds holds it until standard input
// ends.
#include <cwchar>

#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    DWORD share = 0;
    for (const wchar_t* letter = argv[2]; *letter; ++letter)
        share |= *letter == L'r' ? FILE_SHARE_READ : *letter == L'w' ? FILE_SHARE_WRITE : *letter == L'd' ? FILE_SHARE_DELETE : 0;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD done = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "holding\n", 8, &done, nullptr);
    if (const DWORD milliseconds = std::wcstoul(argv[3], nullptr, 10)) {
        Sleep(milliseconds);
    } else {
        char input;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &input, 1, &done, nullptr) && done > 0) {
        }
    }
    CloseHandle(file);
    return 0;
}
