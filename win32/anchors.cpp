#include "anchors.h"

#include "dialogs.h"

#include <algorithm>

namespace tarnivo {

namespace {

// Where a control lies along one axis: between both anchored edges, or its own length from one.
void place(bool nearEdge, bool farEdge, int nearDistance, int farDistance, int clientLength, int& start, int& length)
{
    if (nearEdge && farEdge) {
        start = nearDistance;
        length = clientLength - nearDistance - farDistance;
    } else if (farEdge) {
        start = clientLength - farDistance - length;
    } else {
        start = nearDistance;
    }
}

} // namespace

void Anchors::add(HWND control, unsigned edges)
{
    RECT client{};
    ::GetClientRect(::GetParent(control), &client);
    const RECT rect = childRect(control);
    anchored_.push_back({control, edges, {rect.left, rect.top, client.right - rect.right, client.bottom - rect.bottom},
                         ::GetDpiForWindow(control)});
}

void Anchors::apply(HWND window) const
{
    RECT client{};
    ::GetClientRect(window, &client);
    HDWP moves = ::BeginDeferWindowPos(static_cast<int>(anchored_.size()));
    for (const Anchored& item : anchored_) {
        const UINT dpi = ::GetDpiForWindow(item.control);
        const auto scaled = [&](LONG distance) { return ::MulDiv(distance, static_cast<int>(dpi), static_cast<int>(item.dpi)); };
        const RECT now = childRect(item.control);
        int x = 0, y = 0, width = now.right - now.left, height = now.bottom - now.top;
        place(item.edges & Left, item.edges & Right, scaled(item.distances.left), scaled(item.distances.right),
              client.right, x, width);
        place(item.edges & Top, item.edges & Bottom, scaled(item.distances.top), scaled(item.distances.bottom),
              client.bottom, y, height);
        if (moves)
            // Drawn anew where it lands: bits copied from where it was would leave half a button.
            moves = ::DeferWindowPos(moves, item.control, nullptr, x, y, std::max(width, 0), std::max(height, 0),
                                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    }
    if (moves)
        ::EndDeferWindowPos(moves);
}

} // namespace tarnivo
