#include "editor/Style.h"

#include <KQFontData.h>

namespace zbui
{
namespace
{
// The faces compiled into the plug-in, decoded once while the framework runs: text looks the same on
// every machine, and the framework on Linux neither finds the designed faces nor fakes bold or italic.
class EmbeddedFaces final : private juce::DeletedAtShutdown
{
public:
    ~EmbeddedFaces() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr regular = load (KQFontData::LatoRegular_ttf, KQFontData::LatoRegular_ttfSize);
    const juce::Typeface::Ptr bold = load (KQFontData::LatoBold_ttf, KQFontData::LatoBold_ttfSize);
    const juce::Typeface::Ptr title =
        load (KQFontData::texgyreadventorbolditalic_otf, KQFontData::texgyreadventorbolditalic_otfSize);

    JUCE_DECLARE_SINGLETON (EmbeddedFaces, false)

private:
    static juce::Typeface::Ptr load (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedFaces)

const EmbeddedFaces& embeddedFaces()
{
    return *EmbeddedFaces::getInstance();
}

// Sizes are given for the faces the editor was designed with, whose capitals take a smaller share
// of the font height: Avenir Next 708 / 1366 of it, Lato 1446 / 2000. The title's share is set so
// that "KQ-" in the header ends where "ZERBANE" begins, as it does in Futura Bold Italic.
constexpr float kUiScale = (708.0f / 1366.0f) / (1446.0f / 2000.0f);
constexpr float kTitleScale = 0.78f;

juce::Font fontFrom (const juce::Typeface::Ptr& face, float height)
{
    juce::Font font (face);
    font.setHeight (height);
    return font;
}

// Installed as the framework's default look, which is where every font is resolved: it serves
// the embedded faces for the default sans-serif and for their own family names (a face loaded
// from memory is otherwise not found by name), and leaves all drawing to the framework.
class EmbeddedFontLook final : public juce::LookAndFeel_V4, private juce::DeletedAtShutdown
{
public:
    ~EmbeddedFontLook() override { clearSingletonInstance(); }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        const auto& faces = embeddedFaces();
        const auto name = font.getTypefaceName();

        if (name == juce::Font::getDefaultSansSerifFontName() || name == faces.regular->getName())
            return font.isBold() ? faces.bold : faces.regular;

        if (name == faces.title->getName())
            return faces.title;

        return juce::LookAndFeel_V4::getTypefaceForFont (font);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (EmbeddedFontLook)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedFontLook)
} // namespace

juce::Font uiFont (float height, bool bold)
{
    const auto& faces = embeddedFaces();
    return fontFrom (bold ? faces.bold : faces.regular, kUiScale * height);
}

juce::Font titleFont (float)
{
    return fontFrom (embeddedFaces().title, kTitleScale * 40.0f);
}

void serveEmbeddedFonts()
{
    if (EmbeddedFontLook::getInstanceWithoutCreating() != nullptr)
        return;

    // The desktop must exist first: shutdown deletes in reverse order of creation, so the look
    // goes before the desktop that refers to it.
    auto& desktop = juce::Desktop::getInstance();
    desktop.setDefaultLookAndFeel (EmbeddedFontLook::getInstance());

    // Faces resolved before this point came from the system.
    juce::Typeface::clearTypefaceCache();
}
} // namespace zbui
