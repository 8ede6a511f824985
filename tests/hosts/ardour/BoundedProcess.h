#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zbtest
{

struct ProcessResult
{
    int exitCode = -1; // -1 when it could not start, ran out of time or died of a signal
    bool timedOut = false;
};

// Runs a program in a process group of its own with the caller's environment changed by `overrides`, its
// output and errors into files; past `limit` the whole group is killed, so nothing it started outlives it.
inline ProcessResult runBounded (std::vector<std::string> args, const std::map<std::string, std::string>& overrides,
                                 const std::string& outputPath, const std::string& errorPath, std::chrono::seconds limit)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        if (overrides.count (entry.substr (0, entry.find ('='))) == 0)
            environment.push_back (entry);
    }
    for (const auto& [name, value] : overrides)
        environment.push_back (name + "=" + value);

    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup (&attributes, 0);

    pid_t pid = 0;
    const int spawned = posix_spawnp (&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);

    ProcessResult result;
    if (spawned != 0)
        return result;

    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid (pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill (-pid, SIGKILL);
            waitpid (pid, &status, 0);
            result.timedOut = true;
            return result;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    // Whatever the program left behind in its group goes with it.
    kill (-pid, SIGKILL);
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return result;
}

} // namespace zbtest
