#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A program of ours run as a child process, as a user or another program
// would start it: its output appended to a file, killed without warning when
// a test wants it dead (SIGKILL on Linux, TerminateProcess on Windows).
namespace nivora::test {

class ChildProcess {
public:
    ChildProcess(const std::filesystem::path& exe, const std::vector<std::string>& args,
                 const std::filesystem::path& output);
    ~ChildProcess();  // kills a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit code once the child has ended; nothing while it runs.
    std::optional<int> exit_code();
    void kill();
    int wait();

private:
    struct Handle;
    Handle* handle_;
    std::optional<int> code_;
};

}  // namespace nivora::test
