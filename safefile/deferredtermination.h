#pragma once

namespace tarnivo {

// While one lasts, a request to end the process does not end it at once: on Linux a termination
// signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT), on Windows a console event (Ctrl+C, Ctrl+Break, closing
// the console, logging off, shutting down). Work in one asks requested() between its parts, cuts
// itself short and puts right what it was doing; a request still pending when the last one ends
// ends the process there. On Windows the event waits no longer than about 1.5 s, as closing the
// console leaves a process a few seconds in all.
class DeferredTermination {
public:
    DeferredTermination();
    ~DeferredTermination();
    DeferredTermination(const DeferredTermination&) = delete;
    DeferredTermination& operator=(const DeferredTermination&) = delete;

    // Whether the process has been asked to end.
    static bool requested();
};

} // namespace tarnivo
