#include "utils/atomic_file.h"

#include "platform/os/files.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace nivora::utils {

fs::path tmp_path_for(const fs::path& target)
{
    fs::path tmp = target;
    tmp += ".tmp";
    return tmp;
}

namespace {

[[noreturn]] void fail(const char* what, const fs::path& p)
{
    throw fs::filesystem_error(what, p, std::error_code(errno ? errno : EIO, std::generic_category()));
}

void write_bytes(const fs::path& path, std::string_view content)
{
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        fail("cannot open for writing", path);
    }
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    if (!out) {
        fail("cannot write", path);
    }
}

}  // namespace

void atomic_write_with(const fs::path& target, const std::function<void(const fs::path& tmp)>& write_tmp)
{
    const fs::path tmp = tmp_path_for(target);
    try {
        write_tmp(tmp);
        const std::error_code ec =
            retry_brief_holds([&] { return platform::replace_file(tmp, target); }, platform::may_be_brief_hold,
                              REPLACE_RETRY_WAITS, [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); });
        if (ec) {
            throw fs::filesystem_error("cannot replace", tmp, target, ec);
        }
    } catch (...) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        throw;
    }
}

std::error_code retry_brief_holds(const std::function<std::error_code()>& attempt,
                                  const std::function<bool(std::error_code)>& brief,
                                  std::span<const std::chrono::milliseconds> waits,
                                  const std::function<void(std::chrono::milliseconds)>& wait)
{
    std::error_code ec = attempt();
    for (const std::chrono::milliseconds d : waits) {
        if (!ec || !brief(ec)) {
            break;
        }
        wait(d);
        ec = attempt();
    }
    return ec;
}

void atomic_write(const fs::path& target, std::string_view content)
{
    atomic_write_with(target, [&](const fs::path& tmp) { write_bytes(tmp, content); });
}

std::string read_file(const fs::path& path)
{
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("cannot open for reading", path);
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) {
        fail("cannot read", path);
    }
    return buf.str();
}

}  // namespace nivora::utils
