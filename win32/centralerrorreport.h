#pragma once

#include <windows.h>

#include "product.h"

#include <exception>

namespace tarnivo {

// The application's title: the main window's caption and that of every error report.
inline constexpr wchar_t ApplicationTitle[] = L"" TARNIVO_TITLE;

// The central error report: shows an error's text, with a full stop added where the sentence
// needs one, in a modal box captioned with the application's title, owned by `owner`; a file
// error's reason goes beneath it. The program then goes on.
void showErrorReport(HWND owner, const std::exception& error);

// Runs a handler, handing any error that escapes it to the central error report: no exception
// may cross a window procedure into the system.
template <typename Handler>
void reportErrors(HWND owner, Handler&& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& error) {
        showErrorReport(owner, error);
    }
}

} // namespace tarnivo
