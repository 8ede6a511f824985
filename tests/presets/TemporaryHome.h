#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Points HOME (and with it the framework's user folders) at a fresh private folder for the lifetime of
// the object, and works from a folder inside it, so no test touches the real user's files and a path
// that escapes into the working directory is still caught inside `root`.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        std::string pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("kqpresets-XXXXXX").getFullPathName().toStdString();
        root = juce::File (juce::String (::mkdtemp (pattern.data())));
        work = root.getChildFile ("work");
        work.createDirectory();

        remember ("HOME", root.getFullPathName());
        remember ("XDG_CONFIG_HOME", root.getChildFile (".config").getFullPathName());
        remember ("XDG_DATA_HOME", {});

        previousDirectory = juce::File::getCurrentWorkingDirectory();
        work.setAsCurrentWorkingDirectory();
    }

    ~TemporaryHome()
    {
        previousDirectory.setAsCurrentWorkingDirectory();

        for (auto& [name, value] : saved)
            if (value.has_value())
                ::setenv (name.c_str(), value->c_str(), 1);
            else
                ::unsetenv (name.c_str());

        root.deleteRecursively();
    }

    // Sets (or, with an empty value, removes) a variable until the home is torn down.
    void setVariable (const char* name, const juce::String& value) { remember (name, value); }

    // Every file below root, as paths relative to it.
    juce::StringArray allFiles() const
    {
        juce::StringArray paths;

        for (const auto& f : root.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            paths.add (f.getRelativePathFrom (root));

        paths.sort (false);
        return paths;
    }

    juce::File root;
    juce::File work;

private:
    void remember (const char* name, const juce::String& value)
    {
        bool known = false;

        for (auto& entry : saved)
            known = known || entry.first == name;

        if (! known)
        {
            const char* old = ::getenv (name);
            saved.push_back ({ name, old != nullptr ? std::optional<std::string> (old) : std::nullopt });
        }

        if (value.isEmpty())
            ::unsetenv (name);
        else
            ::setenv (name, value.toRawUTF8(), 1);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    juce::File previousDirectory;
};
