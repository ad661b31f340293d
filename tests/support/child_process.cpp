#include "support/child_process.h"

#include "utils/paths.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <stdexcept>

namespace nivora::test {

#ifdef _WIN32

namespace {

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring quoted(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out.push_back(c);
    }
    out.append(slashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

}  // namespace

struct ChildProcess::Handle {
    HANDLE process = nullptr;
};

ChildProcess::ChildProcess(const std::filesystem::path& exe, const std::vector<std::string>& args,
                           const std::filesystem::path& output)
    : handle_(new Handle)
{
    std::wstring command = quoted(exe.wstring());
    for (const auto& a : args) {
        command += L" " + quoted(utils::to_path(a).wstring());
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileW(output.wstring().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessW(exe.wstring().c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &info);
    if (out != INVALID_HANDLE_VALUE) {
        CloseHandle(out);
    }
    if (!started) {
        delete handle_;
        throw std::runtime_error("cannot start " + exe.string());
    }
    CloseHandle(info.hThread);
    handle_->process = info.hProcess;
}

ChildProcess::~ChildProcess()
{
    if (!code_) {
        kill();
    }
    CloseHandle(handle_->process);
    delete handle_;
}

std::optional<int> ChildProcess::exit_code()
{
    if (!code_ && WaitForSingleObject(handle_->process, 0) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(handle_->process, &code);
        code_ = static_cast<int>(code);
    }
    return code_;
}

void ChildProcess::kill()
{
    if (!exit_code()) {
        TerminateProcess(handle_->process, 137);
        WaitForSingleObject(handle_->process, INFINITE);
        code_ = -1;
    }
}

int ChildProcess::wait()
{
    if (!code_) {
        WaitForSingleObject(handle_->process, INFINITE);
    }
    return *exit_code();
}

#else

struct ChildProcess::Handle {
    pid_t pid = -1;
};

ChildProcess::ChildProcess(const std::filesystem::path& exe, const std::vector<std::string>& args,
                           const std::filesystem::path& output)
    : handle_(new Handle)
{
    std::vector<std::string> all{exe.string()};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> argv;
        for (auto& a : all) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(all[0].c_str(), argv.data());
        _exit(127);
    }
    if (pid < 0) {
        delete handle_;
        throw std::runtime_error("cannot start " + exe.string());
    }
    handle_->pid = pid;
}

ChildProcess::~ChildProcess()
{
    if (!code_) {
        kill();
    }
    delete handle_;
}

namespace {

int code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

std::optional<int> ChildProcess::exit_code()
{
    int status = 0;
    if (!code_ && waitpid(handle_->pid, &status, WNOHANG) == handle_->pid) {
        code_ = code_of(status);
    }
    return code_;
}

void ChildProcess::kill()
{
    if (!exit_code()) {
        ::kill(handle_->pid, SIGKILL);
        int status = 0;
        waitpid(handle_->pid, &status, 0);
        code_ = -1;
    }
}

int ChildProcess::wait()
{
    if (!code_) {
        int status = 0;
        waitpid(handle_->pid, &status, 0);
        code_ = code_of(status);
    }
    return *code_;
}

#endif

}  // namespace nivora::test
