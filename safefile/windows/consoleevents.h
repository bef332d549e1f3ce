#pragma once

#include "deferredtermination.h"

#include <string>

// What Ctrl+C, Ctrl+Break, closing the console, logging off or shutting down must not leave behind
// (Windows): a file half rewritten in place, or new content under a temporary name. New content
// deletes itself however the process ends (see createTemporary); the few steps that cannot be cut
// short are guarded here.
namespace tarnivo {

// Ends the process on the console's control events, with the exit status the system gives a
// process ended by Ctrl+C, once no DeferredTermination lasts or its time is up. Installed once.
void handleConsoleEvents();

// What standard error must say, should a console event end the process before the last
// DeferredTermination is left: where the original of a file half rewritten is kept. Empty for
// nothing. (The event ends the process from a thread of its own, so the words wait here; on Linux
// the rewrite says them itself before it ends the process.)
void sayIfEndedMeanwhile(std::string message);

} // namespace tarnivo
