#pragma once

#include "sim/desktop_types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the simulated client really did: every friend application it sent and
// every chat message, plus a log of every input it received. The applications
// are the ground truth of the end-to-end tests.
namespace nivora::sim::wechat {

struct Application {
    std::string phone;
    std::string greeting;
    std::string remark;
    std::vector<std::string> tags;
    std::string time;  // local, YYYY-MM-DD HH:MM:SS
    friend bool operator==(const Application&, const Application&) = default;
};

struct ChatMessage {
    std::string chat;
    std::string text;
    std::string time;
};

// One input that reached a window of the client.
struct ClientEvent {
    double time = 0;  // monotonic seconds
    std::string window;
    std::string kind;  // "click", "wheel", "char", "key", "close"
    Point at;          // window-relative, for clicks and wheel turns
    std::string detail;
};

// Applications in memory and, with a file, appended to it as one JSON object
// per line, flushed and closed at once so that a killed process loses none.
class Journal {
public:
    Journal() = default;
    explicit Journal(std::filesystem::path file) : file_(std::move(file)) {}

    void record(const Application& a);
    const std::vector<Application>& applications() const { return applications_; }
    const std::optional<std::filesystem::path>& file() const { return file_; }

private:
    std::optional<std::filesystem::path> file_;
    std::vector<Application> applications_;
};

std::string to_json_line(const Application& a);
// Reads a journal file; a missing file is empty, a torn last line (a process
// killed mid-write) is skipped.
std::vector<Application> load_journal(const std::filesystem::path& file);

}  // namespace nivora::sim::wechat
