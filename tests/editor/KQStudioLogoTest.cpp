#include "Rendering.h"

#include "editor/KQStudioLogo.h"

#include <KQLogoData.h>

#include <gtest/gtest.h>

using namespace editortest;

TEST (KQStudioLogoTest, PlacesItselfByFractionsOfItsParent)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> bounds;
    };

    // Height 0.028 of the parent's width, the picture's 963 : 232 aspect, rounded to the nearest pixel.
    const Case cases[] {
        { 1170, 594, { 1006, 53, 136, 33 } },
        { 800, 400, { 688, 36, 93, 22 } },
        { 2340, 1188, { 2012, 107, 272, 66 } },
    };

    KQStudioLogo logo (0.86f, 0.09f, 0.028f);
    for (const auto& c : cases)
    {
        logo.placeIn (c.width, c.height);
        EXPECT_EQ (logo.getBounds(), c.bounds) << c.width << " x " << c.height;
    }
}

TEST (KQStudioLogoTest, EveryLogoSharesOnePictureAndNoneTakesClicks)
{
    KQStudioLogo first (0.86f, 0.09f, 0.028f), second (0.1f, 0.1f, 0.1f);

    ASSERT_TRUE (first.getImage().isValid());
    EXPECT_EQ (first.getImage().getWidth(), 963);
    EXPECT_EQ (first.getImage().getHeight(), 232);
    EXPECT_TRUE (first.getImage().hasAlphaChannel());

    // Equal images share their pixel data: the second logo did not decode the picture again.
    EXPECT_TRUE (first.getImage() == second.getImage());
    EXPECT_TRUE (first.getImage() == juce::ImageCache::getFromMemory (KQLogoData::studio_logo_png,
                                                                     KQLogoData::studio_logo_pngSize));

    bool forSelf = true, forChildren = true;
    first.getInterceptsMouseClicks (forSelf, forChildren);
    EXPECT_FALSE (forSelf);
    EXPECT_FALSE (forChildren);
}

TEST (KQStudioLogoTest, DrawsThePictureScaledToFitAndCentred)
{
    KQStudioLogo logo (0.0f, 0.0f, 0.0f);
    EXPECT_FALSE (logo.isOpaque());

    // A square box: the full width is used, 48 of 200 rows in the middle.
    logo.setBounds (0, 0, 200, 200);
    auto image = render (logo);
    EXPECT_EQ (inkedPixels (image, { 0, 0, 200, 75 }), 0);
    EXPECT_EQ (inkedPixels (image, { 0, 125, 200, 75 }), 0);
    EXPECT_GT (inkedPixels (image, { 0, 76, 40, 48 }), 300);
    EXPECT_GT (inkedPixels (image, { 160, 76, 40, 48 }), 100);

    // A wide box: the full height is used, the picture centred across 963 of 2000 columns.
    logo.setBounds (0, 0, 2000, 232);
    image = render (logo);
    EXPECT_EQ (inkedPixels (image, { 0, 0, 515, 232 }), 0);
    EXPECT_EQ (inkedPixels (image, { 1485, 0, 515, 232 }), 0);
    EXPECT_GT (inkedPixels (image, { 519, 0, 100, 232 }), 1000);

    // Drawn at its own size the picture comes out as it is stored.
    logo.setBounds (0, 0, 963, 232);
    image = render (logo);
    const auto& picture = logo.getImage();
    int differing = 0;
    for (int y = 0; y < 232; y += 3)
        for (int x = 0; x < 963; x += 3)
            differing += rgbDistance (image.getPixelAt (x, y), picture.getPixelAt (x, y)) > 2
                                 || std::abs (image.getPixelAt (x, y).getAlpha() - picture.getPixelAt (x, y).getAlpha()) > 2
                             ? 1
                             : 0;
    EXPECT_EQ (differing, 0);
}
