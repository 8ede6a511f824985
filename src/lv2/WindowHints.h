#pragma once

namespace zblv2
{
// Marks the UI's X11 window as exactly width x height, as a window manager or an embedding toolkit reads
// it (its normal hints' minimum, maximum and base size): hosts that size their window from those hints
// (jalv.qt5 through suil) then show the whole editor. The framework rewrites the hints whenever it moves
// or resizes the window, so this follows every such change.
void announceFixedSize (void* window, int width, int height);
} // namespace zblv2
