#include "editor/KQStudioLogo.h"

#include <KQLogoData.h>

KQStudioLogo::KQStudioLogo (float x, float y, float height)
    : relX (x),
      relY (y),
      relHeight (height),
      // The cache hands every editor of the process the same decoded picture.
      image (juce::ImageCache::getFromMemory (KQLogoData::studio_logo_png, KQLogoData::studio_logo_pngSize))
{
    setInterceptsMouseClicks (false, false);
}

KQStudioLogo::~KQStudioLogo() = default;

void KQStudioLogo::placeIn (int parentWidth, int parentHeight)
{
    const float h = relHeight * (float) parentWidth;
    const float w = (float) image.getWidth() * h / (float) image.getHeight();

    setBounds (juce::roundToInt (relX * (float) parentWidth), juce::roundToInt (relY * (float) parentHeight),
               juce::roundToInt (w), juce::roundToInt (h));
}

void KQStudioLogo::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}
