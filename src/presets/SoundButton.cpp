#include "presets/SoundButton.h"

#include "presets/FolderOpener.h"
#include "presets/SoundFiles.h"
#include "presets/Trash.h"

#include <cerrno>

namespace kqpresets
{
namespace
{
enum MenuId
{
    saveNewId = 1,
    overwriteId = 2,
    deleteId = 3,
    openFolderId = 4,
    noSoundsId = -1,
    firstSoundId = 100
};

juce::String italian (const char* utf8) { return juce::String::fromUTF8 (utf8); }

// Why a save failed, from the errno of the step that failed.
juce::String saveFailure (int error)
{
    switch (error)
    {
        case ENOSPC:
        case EDQUOT: return italian ("il disco è pieno.");
        case EROFS: return italian ("la cartella dei suoni è di sola lettura.");
        case EACCES:
        case EPERM: return italian ("manca il permesso di scrivere nella cartella dei suoni.");
        case ENAMETOOLONG: return italian ("il nome è troppo lungo.");
        case EINVAL: return italian ("il nome non contiene caratteri validi.");
        default: return italian ("errore di scrittura.");
    }
}

juce::String loadFailure (SoundProblem problem, const juce::String& pluginName)
{
    switch (problem)
    {
        case SoundProblem::missing: return italian ("il file non c'è più.");
        case SoundProblem::notRegularFile: return italian ("non è un file normale.");
        case SoundProblem::unreadable: return italian ("il file non si può leggere.");
        case SoundProblem::tooLarge: return italian ("il file è troppo grande per essere un suono.");
        default: return italian ("il file è danneggiato o non è un suono di ") + pluginName + ".";
    }
}
} // namespace

Button::Button (juce::AudioProcessor& processorToUse, const juce::String& pluginNameToUse)
    : juce::TextButton ("SUONI"),
      processor (processorToUse),
      pluginName (pluginNameToUse)
{
    setTooltip ("Salva il suono o richiama un suono salvato (vale in tutte le sessioni)");
    onClick = [this] { showMenu(); };
    tellUser = [this] (const juce::String& message) { showMessage (message); };
}

Button::~Button()
{
    if (anchor != nullptr)
        anchor->removeComponentListener (this);
}

void Button::attachTo (juce::Component& newAnchor, int width)
{
    if (anchor != nullptr)
        anchor->removeComponentListener (this);

    anchor = &newAnchor;
    buttonWidth = width;
    lastAnchorBounds = {};
    anchor->addComponentListener (this);
    update();
}

void Button::update()
{
    if (anchor == nullptr || updating)
        return;

    auto* parent = anchor->getParentComponent();

    if (parent == nullptr)
        return;

    // Resizing the anchor below notifies us again; that nested call must not dock a second time.
    const juce::ScopedValueSetter<bool> guard (updating, true);

    if (getParentComponent() != parent)
        parent->addAndMakeVisible (this);

    const auto bounds = anchor->getBounds();
    const int w = bounds.getWidth();
    const int h = bounds.getHeight();

    if (w <= 0 || h <= 0 || bounds == lastAnchorBounds)
        return;

    const int e = juce::jmin (buttonWidth, w / 2, w);
    const int f = w - e >= 7 ? w - e - 6 : 0;

    lastAnchorBounds = bounds.withWidth (f);
    anchor->setBounds (lastAnchorBounds);

    const int g = juce::jmin (h, 32);
    setBounds (bounds.getX() + w - e, bounds.getY() + (h - g) / 2, e, g);
    setVisible (anchor->isVisible());
}

void Button::componentMovedOrResized (juce::Component&, bool, bool) { update(); }

void Button::componentParentHierarchyChanged (juce::Component&) { update(); }

void Button::componentBeingDeleted (juce::Component&) { anchor = nullptr; }

void Button::componentVisibilityChanged (juce::Component&)
{
    if (anchor != nullptr)
        setVisible (anchor->isVisible());
}

juce::PopupMenu Button::buildMenu (const juce::String& cur, const juce::StringArray& names)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (cur.isNotEmpty() ? "Suono: " + cur : juce::String ("I miei suoni"));
    menu.addItem (saveNewId, "Salva come nuovo suono...");

    if (cur.isNotEmpty() && names.contains (cur))
    {
        menu.addItem (overwriteId, "Sovrascrivi \"" + cur + "\"");
        menu.addItem (deleteId, "Elimina \"" + cur + "\"");
    }

    menu.addSeparator();

    if (names.isEmpty())
        menu.addItem (noSoundsId, "Nessun suono salvato", false);

    for (int i = 0; i < names.size(); ++i)
        menu.addItem (firstSoundId + i, names[i], true, names[i] == cur);

    menu.addSeparator();
    menu.addItem (openFolderId, "Apri la cartella dei suoni");
    return menu;
}

void Button::showMenu()
{
    const auto cur = currentName (processor);
    const auto names = soundNames (pluginName);

    buildMenu (cur, names).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMaximumNumColumns (3),
                                          menuResultHandler (names, cur));
}

std::function<void (int)> Button::menuResultHandler (const juce::StringArray& names, const juce::String& cur)
{
    return [button = juce::Component::SafePointer<Button> (this), names, cur] (int id)
    {
        if (button != nullptr)
            button->handleMenuResult (id, names, cur);
    };
}

void Button::handleMenuResult (int id, const juce::StringArray& names, const juce::String& cur)
{
    if (id == saveNewId)
    {
        askName (cur);
    }
    else if (id == overwriteId)
    {
        saveTelling (cur);
    }
    else if (id == deleteId)
    {
        if (cur.isNotEmpty())
            moveToTrash (soundFile (pluginName, cur));

        currentName (processor) = {};
    }
    else if (id == openFolderId)
    {
        const auto folder = folderFor (pluginName);
        folder.createDirectory();
        openInFileManager (folder);
    }
    else if (id >= firstSoundId && id - firstSoundId < names.size())
    {
        const auto& name = names[id - firstSoundId];
        const auto problem = loadSound (processor, soundFile (pluginName, name));

        if (problem != SoundProblem::none)
        {
            tellUser ("Impossibile caricare il suono \"" + name + "\": " + loadFailure (problem, pluginName));
            return;
        }

        currentName (processor) = name;

        if (onSoundLoaded)
            onSoundLoaded();
    }
}

void Button::askName (const juce::String& initialName)
{
    nameDialog = std::make_unique<juce::AlertWindow> (
        "Salva suono",
        juce::CharPointer_UTF8 ("Il suono viene salvato sul computer, nella cartella dei suoni, e lo richiami con "
                                "SUONI in qualunque sessione.\nSe il nome esiste già, viene sostituito."),
        juce::MessageBoxIconType::NoIcon,
        this);

    nameDialog->addTextEditor ("name", initialName, "Nome:");
    nameDialog->addButton ("SALVA", 1, juce::KeyPress (juce::KeyPress::returnKey));
    nameDialog->addButton ("Annulla", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The result belongs to this very dialog: a replaced one that reports late must not touch its successor.
    auto callback = [button = juce::Component::SafePointer<Button> (this),
                     dialog = juce::Component::SafePointer<juce::AlertWindow> (nameDialog.get())] (int result)
    {
        if (button != nullptr)
            button->nameDialogFinished (dialog, result);
    };

    // The framework puts the buttons first in the focus order, so Return would press SALVA on an
    // empty field: the name field comes first and takes the keys as soon as the dialog is up.
    auto* field = nameDialog->getTextEditor ("name");
    field->setExplicitFocusOrder (1);
    for (auto* child : nameDialog->getChildren())
        if (dynamic_cast<juce::TextButton*> (child) != nullptr)
            child->setExplicitFocusOrder (2);

    nameDialog->enterModalState (true, juce::ModalCallbackFunction::create (std::move (callback)), false);
    field->grabKeyboardFocus();
}

void Button::nameDialogFinished (juce::AlertWindow* dialog, int result)
{
    if (dialog == nullptr || dialog != nameDialog.get())
        return;

    const auto text = dialog->getTextEditorContents ("name").trim();

    // The dialog is still inside its own callback here, so it is deleted from a later message.
    juce::MessageManager::callAsync ([button = juce::Component::SafePointer<Button> (this),
                                      finished = juce::Component::SafePointer<juce::AlertWindow> (dialog)]
                                     {
                                         if (button != nullptr && finished != nullptr && button->nameDialog.get() == finished)
                                             button->nameDialog.reset();
                                     });

    if (result == 1 && text.isNotEmpty() && saveTelling (text))
        currentName (processor) = juce::File::createLegalFileName (text);
}

bool Button::saveTelling (const juce::String& name)
{
    const int error = saveSound (processor, pluginName, name);
    if (error != 0)
        tellUser ("Impossibile salvare il suono \"" + name + "\": " + saveFailure (error));
    return error == 0;
}

void Button::showMessage (const juce::String& message)
{
    // Owned here, so the window never outlives the button it is placed over; hidden once dismissed.
    messageWindow = std::make_unique<juce::AlertWindow> ("SUONI", message, juce::MessageBoxIconType::WarningIcon, this);
    messageWindow->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));

    auto hide = [window = juce::Component::SafePointer<juce::AlertWindow> (messageWindow.get())] (int)
    {
        if (window != nullptr)
            window->setVisible (false);
    };
    messageWindow->enterModalState (true, juce::ModalCallbackFunction::create (std::move (hide)), false);
}
} // namespace kqpresets
