#include "FakeOpener.h"
#include "TemporaryHome.h"

#include "presets/FolderOpener.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>

namespace
{
// True when the test process has no child left, running or waiting to be reaped.
bool noChildLeft()
{
    return ::waitpid (-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}
} // namespace

TEST (FolderOpener, HandsThePathOverAsOneArgumentWithoutAShellAndDoesNotWait)
{
    TemporaryHome home;
    FakeOpener opener (home);

    // Quotes and command substitutions in the path would run commands if a shell ever saw it.
    const auto folder = home.root.getChildFile ("KQ's \"Suoni\" $(touch pwned) `touch pwned2`; touch pwned3");
    ASSERT_TRUE (folder.createDirectory());

    kqpresets::openInFileManager (folder);

    // It returned while the opener still runs, and the opener is not the host's child to reap.
    EXPECT_EQ (opener.waitForArguments(), juce::StringArray ("1", folder.getFullPathName()));
    EXPECT_FALSE (opener.finished.exists());
    EXPECT_TRUE (noChildLeft());

    opener.release.create();
    EXPECT_TRUE (FakeOpener::waitFor (opener.finished));

    for (const auto& dir : { home.work, home.root, folder })
        for (auto* name : { "pwned", "pwned2", "pwned3" })
            EXPECT_FALSE (dir.getChildFile (name).exists()) << name;
}

TEST (FolderOpener, WithoutAnOpenerNothingHappens)
{
    TemporaryHome home;
    const auto emptyBin = home.root.getChildFile ("vuoto");
    emptyBin.createDirectory();
    home.setVariable ("PATH", emptyBin.getFullPathName());

    kqpresets::openInFileManager (home.root);

    EXPECT_TRUE (noChildLeft());
    EXPECT_EQ (home.allFiles(), juce::StringArray());
}
