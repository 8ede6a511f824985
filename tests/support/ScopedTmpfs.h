#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

// A small file system of its own (tmpfs) on `folder` while the object lives, to meet a full or read-only
// disk for real. Mounting needs the right to mount; where the machine gives none, mounted() says so.
class ScopedTmpfs
{
public:
    enum class Mode { writable, readOnly };

    ScopedTmpfs (const juce::File& folderToUse, int kilobytes, Mode mode = Mode::writable) : folder (folderToUse)
    {
        folder.createDirectory();
        const auto options = "size=" + std::to_string (kilobytes) + "k";
        ok = ::mount ("tmpfs", path().c_str(), "tmpfs", mode == Mode::readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
    }

    ~ScopedTmpfs()
    {
        if (ok)
            ::umount2 (path().c_str(), MNT_DETACH);
    }

    bool mounted() const { return ok; }

    // Writes a file of zeros until the file system is full; true when it ended full.
    bool fill() const
    {
        const int fd = ::open ((path() + "/ballast").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const std::string block (4096, '\0');
        ssize_t written = 0;
        do
            written = ::write (fd, block.data(), block.size());
        while (written > 0);
        const bool full = written < 0 && errno == ENOSPC;
        ::close (fd);
        return full;
    }

private:
    std::string path() const { return folder.getFullPathName().toStdString(); }

    juce::File folder;
    bool ok = false;
};
