#pragma once

#include <windows.h>

#include <vector>

namespace tarnivo {

// Keeps controls at their distances from the edges of their window's client area as the window
// is resized, like a form's anchors: a control anchored to both edges of a pair grows with the
// window, one anchored to one edge keeps its distance from that edge. Distances follow the
// window's dots per inch.
class Anchors {
public:
    enum Edge : unsigned { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    // Takes the control's distances from the edges as they are now.
    void add(HWND control, unsigned edges);
    void apply(HWND window) const;

private:
    struct Anchored {
        HWND control;
        unsigned edges;
        RECT distances; // from the left, top, right and bottom edges
        UINT dpi;
    };
    std::vector<Anchored> anchored_;
};

} // namespace tarnivo
