#include "sim/wechat/journal.h"

#include "utils/json_util.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace nivora::sim::wechat {

std::string to_json_line(const Application& a)
{
    utils::Json j;
    j["phone"] = a.phone;
    j["greeting"] = a.greeting;
    j["remark"] = a.remark;
    j["tags"] = a.tags;
    j["time"] = a.time;
    return j.dump(-1, ' ', false, utils::Json::error_handler_t::replace);
}

void Journal::record(const Application& a)
{
    applications_.push_back(a);
    if (!file_) {
        return;
    }
    std::ofstream out(*file_, std::ios::binary | std::ios::app);
    out << to_json_line(a) << '\n';
    out.flush();
    if (!out) {
        throw DesktopError("模拟微信的发送记录写不进去");
    }
}

std::vector<Application> load_journal(const std::filesystem::path& file)
{
    std::vector<Application> out;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const auto j = utils::parse_json_text(line);
        if (!j || !j->is_object()) {
            continue;
        }
        Application a;
        a.phone = j->value("phone", "");
        a.greeting = j->value("greeting", "");
        a.remark = j->value("remark", "");
        a.tags = j->value("tags", std::vector<std::string>{});
        a.time = j->value("time", "");
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace nivora::sim::wechat
