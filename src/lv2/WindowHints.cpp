#include "lv2/WindowHints.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zblv2
{
void announceFixedSize (void* window, int width, int height)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto& x11 = *juce::X11Symbols::getInstance();
    if (display == nullptr || window == nullptr)
        return;

    auto* hints = x11.xAllocSizeHints();
    if (hints == nullptr)
        return;

    hints->flags = PMinSize | PMaxSize | PBaseSize;
    hints->min_width = hints->max_width = hints->base_width = width;
    hints->min_height = hints->max_height = hints->base_height = height;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    x11.xSetWMNormalHints (display, (::Window) (juce::pointer_sized_uint) window, hints);
    x11.xFree (hints);
    // The host reads the hints on a connection of its own: they must have reached the server first.
    x11.xSync (display, False);
}
} // namespace zblv2
