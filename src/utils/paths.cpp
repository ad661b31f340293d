#include "utils/paths.h"

#include "platform/os/process.h"

#include <stdexcept>

namespace nivora::utils {

fs::path to_path(std::string_view utf8)
{
    const std::u8string u8(utf8.begin(), utf8.end());
    // One separator style: "data/输入数据.xlsx" from the settings shows as
    // data\输入数据.xlsx on Windows, and compares equal as text too.
    return fs::path(u8).make_preferred();
}

std::string path_text(const fs::path& p)
{
    const std::u8string u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

fs::path exe_dir()
{
    try {
        return platform::executable_path().parent_path();
    } catch (const std::exception&) {
        return fs::current_path();
    }
}

fs::path app_dir()
{
    const auto home = platform::environment_variable("NIVORA_HOME");
    if (home && !home->empty()) {
        // Used as given: the user chose it, and nothing but creating it is asked of it.
        fs::path root = fs::absolute(to_path(*home));
        fs::create_directories(root);
        return root;
    }
    return exe_dir();
}

fs::path data_dir()
{
    fs::path dir = app_dir() / "data";
    fs::create_directories(dir);
    return dir;
}

fs::path logs_dir()
{
    fs::path dir = app_dir() / "logs";
    fs::create_directories(dir);
    return dir;
}

fs::path config_path() { return app_dir() / "config.json"; }

fs::path checkpoint_path() { return data_dir() / "checkpoint.json"; }

fs::path asset_path(std::string_view name)
{
    // Assets ship beside the executable; an installed Linux layout keeps them
    // under share/nivora instead.
    const fs::path base = exe_dir();
    const fs::path candidates[] = {base / "assets", base.parent_path() / "share" / "nivora" / "assets"};
    for (const auto& dir : candidates) {
        std::error_code ec;
        if (fs::is_directory(dir, ec)) {
            return dir / to_path(name);
        }
    }
    return candidates[0] / to_path(name);
}

fs::path resolve_path(std::string_view value)
{
    fs::path p = to_path(value);
    if (p.is_absolute()) {
        return p;
    }
    return app_dir() / p;
}

}  // namespace nivora::utils
