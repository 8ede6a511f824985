#include "engine/Channel.h"

namespace zbs
{

void Channel::publishMeters()
{
    grMeter.store ((float) grPeak);
    grPeak = 0.0;

    int led = 0;
    if (settings.on)
        led = driveFollower >= 0.03 ? 2 : (driveFollower >= 0.0025 ? 1 : 0);
    colourLed.store (led);
}

} // namespace zbs
