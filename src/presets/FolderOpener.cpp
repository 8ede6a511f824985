#include "presets/FolderOpener.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kqpresets
{
void openInFileManager (const juce::File& folder)
{
    // Everything the children use is prepared before forking: a fork of a threaded host may only
    // make async-signal-safe calls until it execs.
    std::string program ("xdg-open");
    std::string path (folder.getFullPathName().toStdString());
    char* const argv[] = { program.data(), path.data(), nullptr };

    const pid_t child = ::fork();

    if (child < 0)
        return;

    if (child == 0)
    {
        // The middle process leaves at once, so the opener is adopted and reaped by init: nothing in the
        // host waits for it, and no thread of ours outlives an unloaded plug-in.
        ::setsid();

        if (::fork() == 0)
        {
            const int devNull = ::open ("/dev/null", O_RDWR);

            if (devNull >= 0)
            {
                ::dup2 (devNull, STDIN_FILENO);
                ::dup2 (devNull, STDOUT_FILENO);
                ::dup2 (devNull, STDERR_FILENO);
            }

            // The file manager must not keep the host's audio devices and sockets open.
            ::close_range (3, ~0u, 0);
            ::execvp (argv[0], argv);
        }

        ::_exit (0);
    }

    while (::waitpid (child, nullptr, 0) < 0 && errno == EINTR)
    {
    }
}
} // namespace kqpresets
