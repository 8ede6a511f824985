#pragma once

#include "TemporaryHome.h"

#include <juce_core/juce_core.h>

#include <sys/stat.h>

// An "xdg-open" first on PATH that writes its argument count and arguments, one per line, to `log`,
// then waits (at most 10 s) until `release` exists before it leaves, touching `finished`.
class FakeOpener
{
public:
    explicit FakeOpener (TemporaryHome& home)
    {
        const auto bin = home.root.getChildFile ("bin");
        bin.createDirectory();
        log = home.root.getChildFile ("opener.log");
        release = home.root.getChildFile ("opener.release");
        finished = home.root.getChildFile ("opener.finished");

        const auto script = bin.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\n"
                                "printf '%s\\n' \"$#\" \"$@\" > '" + log.getFullPathName() + ".part'\n"
                                "mv '" + log.getFullPathName() + ".part' '" + log.getFullPathName() + "'\n"
                                "i=0\n"
                                "while [ ! -e '" + release.getFullPathName() + "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
                                "touch '" + finished.getFullPathName() + "'\n",
                                false, false, "\n");
        ::chmod (script.getFullPathName().toRawUTF8(), 0755);

        home.setVariable ("PATH", bin.getFullPathName() + ":/usr/bin:/bin");
    }

    // The opener's argument lines once it has written them; empty if it never ran within 5 s.
    juce::StringArray waitForArguments() const
    {
        return waitFor (log) ? juce::StringArray::fromLines (log.loadFileAsString().trimEnd()) : juce::StringArray();
    }

    static bool waitFor (const juce::File& file)
    {
        for (int i = 0; i < 500 && ! file.exists(); ++i)
            juce::Thread::sleep (10);

        return file.exists();
    }

    juce::File log, release, finished;
};
