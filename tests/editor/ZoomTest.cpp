#include "EditorFixture.h"

#include "editor/ZoomSetting.h"

#include <cmath>
#include <sys/stat.h>
#include <map>

using namespace editortest;

namespace
{
// Pixels whose colours lie far apart in two pictures of the same size: edges that moved, not the
// finer anti-aliasing of a larger drawing.
int farPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += rgbDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > 64 ? 1 : 0;
    return count;
}

// The picture shrunk by averaging every source pixel whose centre falls in each target pixel, as the
// eye (and ImageMagick's resize) sees it; the framework's resampler skips pixels when shrinking a lot.
juce::Image scaledTo (const juce::Image& image, int width, int height)
{
    const double sx = (double) image.getWidth() / width, sy = (double) image.getHeight() / height;
    juce::Image result (juce::Image::ARGB, width, height, true);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            double r = 0, g = 0, b = 0;
            int n = 0;
            for (int v = (int) std::ceil (y * sy - 0.5); v + 0.5 < (y + 1) * sy; ++v)
                for (int u = (int) std::ceil (x * sx - 0.5); u + 0.5 < (x + 1) * sx; ++u, ++n)
                {
                    const auto p = image.getPixelAt (u, v);
                    r += p.getRed(), g += p.getGreen(), b += p.getBlue();
                }
            n = juce::jmax (n, 1);
            result.setPixelAt (x, y, juce::Colour ((juce::uint8) (r / n + 0.5), (juce::uint8) (g / n + 0.5), (juce::uint8) (b / n + 0.5)));
        }

    return result;
}

using Zoom = EditorFixture;
} // namespace

TEST_F (Zoom, EveryStepScalesTheWholeLayoutWithoutMovingAnything)
{
    const auto atHundred = render (*editor);
    std::map<juce::Component*, juce::Rectangle<int>> layout;
    for (auto* child : surface().getChildren())
        layout[child] = child->getBounds();

    // Compared at half size, where the finer drawing of a larger zoom averages out. What a layout
    // moved by two pixels (one at half size) costs there gives the bound below its meaning.
    const auto reference = scaledTo (atHundred, 585, 297);
    juce::Image shifted (juce::Image::ARGB, 1170, 594, true);
    {
        juce::Graphics g (shifted);
        g.drawImageAt (atHundred, 2, 0);
    }
    const int movedByTwo = farPixels (scaledTo (shifted, 585, 297), reference);
    ASSERT_GT (movedByTwo, 1000);

    const struct
    {
        int step, width, height;
    } steps[] { { 100, 1170, 594 }, { 125, 1463, 743 }, { 150, 1755, 891 }, { 175, 2048, 1040 }, { 200, 2340, 1188 } };

    for (const auto [step, width, height] : steps)
    {
        SCOPED_TRACE (step);
        window().setZoom (step);

        EXPECT_EQ (window().getZoom(), step);
        EXPECT_EQ (editor->getWidth(), width);
        EXPECT_EQ (editor->getHeight(), height);
        EXPECT_NEAR (surface().getTransform().mat00, step / 100.0f, 1.0e-6f);
        EXPECT_NEAR (surface().getTransform().mat11, step / 100.0f, 1.0e-6f);

        // Nothing is laid out again: the children keep their design-size bounds.
        ASSERT_EQ (surface().getNumChildComponents(), (int) layout.size());
        for (auto* child : surface().getChildren())
            EXPECT_EQ (child->getBounds(), layout[child]) << child->getName();

        // Scaled back down, the picture is the 100 % one.
        const int difference = farPixels (scaledTo (render (*editor), 585, 297), reference);
        EXPECT_LT (difference, movedByTwo / 10) << difference << " vs " << movedByTwo;
    }
}

TEST_F (Zoom, TheChosenStepIsRememberedForLaterWindows)
{
    window().setZoom (150);
    EXPECT_EQ (zbui::zoomSettingsFile().loadFileAsString(), "zoom=150\n");
    EXPECT_EQ (zbui::zoomSettingsFile().getParentDirectory(), home.root.getChildFile (".config/KQ"));

    editor.reset();
    editor.reset (processor.createEditorIfNeeded());
    EXPECT_EQ (window().getZoom(), 150);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1755, 891));

    // The menu offers every step and ticks the current one.
    const auto menu = window().buildMenu();
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSectionHeader)
            items.add (it.getItem().text + (it.getItem().isTicked ? " *" : ""));
    EXPECT_EQ (items, juce::StringArray ({ "Zoom 100 %", "Zoom 125 %", "Zoom 150 % *", "Zoom 175 %", "Zoom 200 %" }));
}

TEST_F (Zoom, ADamagedSettingsFileMeansOneHundredPercent)
{
    const auto file = zbui::zoomSettingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    const struct
    {
        const char* contents;
        int zoom;
    } cases[] {
        { "zoom=175\n", 175 },  { "\n  zoom=125  \r\n", 125 }, { "zoom=151\n", 100 }, { "zoom=150abc\n", 100 },
        { "zoom=-150\n", 100 }, { "zoom=\n", 100 },            { "", 100 },           { "zoom=0150\n", 100 },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.contents, false, false, nullptr));
        EXPECT_EQ (zbui::savedZoom(), c.zoom) << c.contents;
    }

    // Too large to be ours, even when it starts right.
    ASSERT_TRUE (file.replaceWithText ("zoom=150\n" + juce::String::repeatedString ("x", 10000), false, false, nullptr));
    EXPECT_EQ (zbui::savedZoom(), 100);

    // A pipe in its place is not read (reading it would wait for a writer for ever).
    ASSERT_TRUE (file.deleteFile());
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (zbui::savedZoom(), 100);

    // A folder where the file belongs is neither read nor replaced.
    ASSERT_TRUE (file.deleteFile() && file.getChildFile ("x").create());
    EXPECT_EQ (zbui::savedZoom(), 100);
    EXPECT_FALSE (zbui::saveZoom (150));
    EXPECT_FALSE (zbui::saveZoom (140));
}

TEST_F (Zoom, AHostResizingTheWindowGetsOnlyItsShape)
{
    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    // Dragging the right edge: the height follows the width, within 100 and 200 %.
    const struct
    {
        juce::Rectangle<int> asked, given;
    } cases[] {
        { { 0, 0, 1400, 594 }, { 0, 0, 1400, 711 } },
        { { 0, 0, 3000, 594 }, { 0, 0, 2340, 1188 } },
        { { 0, 0, 800, 594 }, { 0, 0, 1170, 594 } },
    };

    for (const auto& c : cases)
    {
        auto bounds = c.asked;
        constrainer->checkBounds (bounds, editor->getBounds(), {}, false, false, false, true);
        EXPECT_NEAR (bounds.getWidth(), c.given.getWidth(), 1) << c.asked.toString();
        EXPECT_NEAR (bounds.getHeight(), c.given.getHeight(), 1) << c.asked.toString();
    }

    // A size between the steps scales the surface to fill it.
    editor->setSize (1400, 711);
    EXPECT_NEAR (surface().getTransform().mat00, 1400.0f / 1170.0f, 1.0e-6f);
    EXPECT_EQ (surface().getBoundsInParent(), juce::Rectangle<int> (0, 0, 1400, 711));
}

TEST_F (Zoom, AHostsScaleActsOnTopOfTheZoom)
{
    // The host scales the editor itself; the zoom lives on the surface inside it and survives.
    window().setZoom (150);
    editor->setScaleFactor (1.25f);

    EXPECT_EQ (editor->getBounds().getWidth(), 1755);
    EXPECT_NEAR (editor->getTransform().mat00, 1.25f, 1.0e-6f);
    EXPECT_NEAR (surface().getTransform().mat00, 1.5f, 1.0e-6f);
    EXPECT_NEAR ((float) unitA().getScreenBounds().getWidth(), 1150.0f * 1.5f * 1.25f, 2.0f);
}
