#pragma once

#include <string>

// What Ctrl+C, Ctrl+Break, closing the console, logging off or shutting down must not leave behind
// (Windows): a file half rewritten in place, or new content under a temporary name. New content
// deletes itself however the process ends (see createTemporary); the few steps that cannot be cut
// short are guarded here.
namespace tarnivo {

// Ends the process on the console's control events, with the exit status the system gives a
// process ended by Ctrl+C, once no DeferredEnd lasts or its time is up. Installed once.
void handleConsoleEvents();

// While one lasts, a console event waits for it, up to about 1.5 s (closing the console leaves a
// process a few seconds in all), and then ends the process. Work in one asks endAsked() between
// its parts, so as to cut itself short.
class DeferredEnd {
public:
    DeferredEnd();
    // When the process was asked to end meanwhile, it ends here.
    ~DeferredEnd();
    DeferredEnd(const DeferredEnd&) = delete;
    DeferredEnd& operator=(const DeferredEnd&) = delete;

    static bool endAsked();
    // What standard error must say, should the process end before this is left: where the
    // original of a file half rewritten is kept. Empty for nothing.
    void leaveBehind(std::string message);
};

} // namespace tarnivo
