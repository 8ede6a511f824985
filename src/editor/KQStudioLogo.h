#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The maker's wordmark in the editor's header. It sizes and places itself by fractions of its
// parent, draws the embedded picture scaled to fit, and lets every click through.
class KQStudioLogo : public juce::Component
{
public:
    // x and y are fractions of the parent's width and height; the height is a fraction of the
    // parent's width, and the width follows the picture's aspect ratio.
    KQStudioLogo (float relX, float relY, float relHeight);
    ~KQStudioLogo() override;

    // Sets the bounds for a parent of this size.
    void placeIn (int parentWidth, int parentHeight);

    // Invalid when the embedded picture could not be decoded.
    const juce::Image& getImage() const noexcept { return image; }

    void paint (juce::Graphics&) override;

private:
    float relX;
    float relY;
    float relHeight;
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KQStudioLogo)
};
