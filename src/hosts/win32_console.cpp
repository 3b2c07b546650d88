// The command line's texts on Windows: the standard handles a program has
// (redirected, or the console it was started from), or a message box for a
// program started by a double click, which has none.
#include <string>

#include "hosts/win32_window.h"

namespace souradnice {
namespace {

std::wstring to_wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

bool usable(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }

void write_handle(HANDLE out, std::string_view bytes) {
    DWORD written;
    if (usable(out)) WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

void write_standard(DWORD which, std::string_view bytes) { write_handle(GetStdHandle(which), bytes); }

void show_message(std::string_view utf8, bool complaint) {
    HANDLE out = GetStdHandle(complaint ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    // A window program started from a console has no handles of its own, but
    // may write to that console.
    if (!usable(out) && AttachConsole(ATTACH_PARENT_PROCESS))
        out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    if (usable(out)) {
        DWORD mode, written;
        if (GetConsoleMode(out, &mode)) {  // whatever the console's code page
            const std::wstring wide = to_wide(utf8);
            WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        } else {
            write_handle(out, utf8);
        }
        return;
    }
    MessageBoxW(nullptr, to_wide(utf8).c_str(), L"Souřadnice",
                MB_OK | (complaint ? MB_ICONWARNING : MB_ICONINFORMATION));
}

}  // namespace souradnice
