#pragma once

#include <QString>

#include <exception>

namespace tarnivo {

// The central error report: shows an error's text, with a full stop added where the sentence
// needs one, in a modal box captioned with the application's title, and beneath it the system's
// reason for a file error. The program then goes on.
void showErrorReport(const std::exception& error);

// Runs an event handler, handing any error that escapes it to the central error report: Qt
// lets no exception pass through its event loop.
template <typename Handler>
void reportErrors(Handler&& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& error) {
        showErrorReport(error);
    }
}

} // namespace tarnivo
