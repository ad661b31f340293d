#include "sim/wechat/scenario.h"

#include "utils/atomic_file.h"
#include "utils/paths.h"

#include <nlohmann/json.hpp>

#include <map>

namespace nivora::sim::wechat {
namespace {

const std::map<std::string, FaultKind> FAULTS = {
    {"paste_lost", FaultKind::PASTE_LOST},
    {"readback_wrong", FaultKind::READBACK_WRONG},
    {"tag_not_settle", FaultKind::TAG_NOT_SETTLE},
    {"apply_stays_open", FaultKind::APPLY_STAYS_OPEN},
    {"risk_on_search", FaultKind::RISK_ON_SEARCH},
    {"risk_on_apply_open", FaultKind::RISK_ON_APPLY_OPEN},
    {"risk_after_confirm", FaultKind::RISK_AFTER_CONFIRM},
    {"main_vanish", FaultKind::MAIN_VANISH},
    {"plus_unrecognisable", FaultKind::PLUS_UNRECOGNISABLE},
    {"focus_thief", FaultKind::FOCUS_THIEF},
};

[[noreturn]] void bad(const std::string& what) { throw ScenarioError("场景文件有误：" + what); }

std::string text_of(const utils::Json& j, const char* key, const std::string& fallback = {})
{
    if (!j.contains(key)) {
        return fallback;
    }
    if (!j[key].is_string()) {
        bad(std::string(key) + " 应为文字");
    }
    return j[key].get<std::string>();
}

std::vector<std::string> texts_of(const utils::Json& j, const char* key, std::vector<std::string> fallback = {})
{
    if (!j.contains(key)) {
        return fallback;
    }
    std::vector<std::string> out;
    if (!j[key].is_array()) {
        bad(std::string(key) + " 应为文字列表");
    }
    for (const auto& v : j[key]) {
        if (!v.is_string()) {
            bad(std::string(key) + " 应为文字列表");
        }
        out.push_back(v.get<std::string>());
    }
    return out;
}

double number_of(const utils::Json& j, const char* key, double fallback)
{
    if (!j.contains(key)) {
        return fallback;
    }
    if (!j[key].is_number()) {
        bad(std::string(key) + " 应为数字");
    }
    return j[key].get<double>();
}

// [left, top, width, height] or {"x","y","width","height"}.
Rect rect_of(const utils::Json& v, const char* what)
{
    if (v.is_array() && v.size() == 4) {
        const int x = v[0].get<int>();
        const int y = v[1].get<int>();
        return {x, y, x + v[2].get<int>(), y + v[3].get<int>()};
    }
    if (v.is_object()) {
        const int x = v.value("x", 0);
        const int y = v.value("y", 0);
        return {x, y, x + v.value("width", 0), y + v.value("height", 0)};
    }
    bad(std::string(what) + " 应为 [x, y, 宽, 高]");
}

Person person_of(const std::string& phone, const utils::Json& v)
{
    Person p;
    p.phone = phone;
    const std::string kind = text_of(v, "kind", "stranger");
    if (kind == "stranger") {
        p.kind = PersonKind::STRANGER;
    } else if (kind == "friend") {
        p.kind = PersonKind::FRIEND;
    } else if (kind == "not_found") {
        p.kind = PersonKind::NOT_FOUND;
    } else {
        bad("未知的号码类型 " + kind);
    }
    p.nickname = text_of(v, "nickname", "用户" + phone.substr(phone.size() > 4 ? phone.size() - 4 : 0));
    p.region = text_of(v, "region", "广东 深圳");
    p.wechat_id = text_of(v, "wechat_id", "wxid_" + phone);
    p.remark = text_of(v, "remark");
    p.tags = texts_of(v, "tags");
    return p;
}

}  // namespace

const char* fault_name(FaultKind k)
{
    for (const auto& [name, kind] : FAULTS) {
        if (kind == k) {
            return name.c_str();
        }
    }
    return "?";
}

Scenario parse_scenario(const utils::Json& j)
{
    if (!j.is_object()) {
        bad("顶层应为对象");
    }
    try {
        Scenario s;
        s.name = text_of(j, "name");
        s.scale = number_of(j, "scale", 1.0);
        if (s.scale < 1.0 || s.scale > 3.0) {
            bad("scale 应在 1.0 到 3.0 之间");
        }
        if (j.contains("monitors")) {
            s.monitors.clear();
            for (const auto& m : j["monitors"]) {
                s.monitors.push_back(rect_of(m, "monitors"));
            }
            if (s.monitors.empty()) {
                bad("monitors 不能为空");
            }
        }
        s.taskbar_height = static_cast<int>(number_of(j, "taskbar_height", s.taskbar_height));
        if (j.contains("main_window")) {
            s.main_window = rect_of(j["main_window"], "main_window");
        }
        s.main_minimized = j.value("main_minimized", false);
        s.main_monitor = static_cast<int>(number_of(j, "main_monitor", s.main_monitor));
        if (s.main_monitor < 0 || s.main_monitor >= static_cast<int>(s.monitors.size())) {
            bad("main_monitor 应为 monitors 里的序号（从 0 起）");
        }
        s.main_maximized = j.value("main_maximized", false);
        s.theme = text_of(j, "theme", s.theme);
        if (s.theme != "light" && s.theme != "dark") {
            bad("theme 应为 light 或 dark");
        }
        s.risk_prompt = text_of(j, "risk_prompt", s.risk_prompt);
        if (s.risk_prompt != "window" && s.risk_prompt != "overlay") {
            bad("risk_prompt 应为 window 或 overlay");
        }
        s.self_name = text_of(j, "self_name", s.self_name);
        s.tags = texts_of(j, "tags");
        if (j.contains("directory")) {
            if (!j["directory"].is_object()) {
                bad("directory 应为 号码 → 资料 的对象");
            }
            for (const auto& [phone, v] : j["directory"].items()) {
                s.directory.push_back(person_of(phone, v));
            }
        }
        s.chats = texts_of(j, "chats", s.chats);
        s.favorites = texts_of(j, "favorites", s.favorites);
        s.plus_menu = texts_of(j, "plus_menu", s.plus_menu);
        s.page = text_of(j, "page", s.page);
        if (s.page != "chat" && s.page != "favorites") {
            bad("page 应为 chat 或 favorites");
        }
        s.open_chat = text_of(j, "open_chat");
        s.risk_text = text_of(j, "risk_text", s.risk_text);
        s.wording = text_of(j, "wording", s.wording);
        if (s.wording != "classic" && s.wording != "4x") {
            bad("wording 应为 classic 或 4x");
        }
        s.add_window_height = static_cast<int>(number_of(j, "add_window_height", s.add_window_height));
        if (j.contains("delays")) {
            const auto& d = j["delays"];
            s.delays.menu = number_of(d, "menu", s.delays.menu);
            s.delays.add_window = number_of(d, "add_window", s.delays.add_window);
            s.delays.search = number_of(d, "search", s.delays.search);
            s.delays.apply_window = number_of(d, "apply_window", s.delays.apply_window);
            s.delays.close_after_confirm = number_of(d, "close_after_confirm", s.delays.close_after_confirm);
        }
        for (const auto& w : j.value("other_windows", utils::Json::array())) {
            OtherWindow o;
            o.image = text_of(w, "image", o.image);
            o.title = text_of(w, "title");
            o.rect = rect_of(w.value("rect", utils::Json::array({100, 100, 800, 600})), "rect");
            o.caption = w.value("caption", true);
            o.visible = w.value("visible", true);
            o.focus_thief = w.value("focus_thief", false);
            o.steal_focus_at = number_of(w, "steal_focus_at", -1);
            s.other_windows.push_back(o);
        }
        for (const auto& d : j.value("desk", utils::Json::array())) {
            DeskEvent e;
            const std::string kind = text_of(d, "kind");
            if (kind == "lock") {
                e.kind = DeskEvent::Kind::LOCK;
            } else if (kind == "user_move") {
                e.kind = DeskEvent::Kind::USER_MOVE;
            } else {
                bad("未知的桌面事件 " + kind + "（可用 lock、user_move）");
            }
            e.at = number_of(d, "at", 0);
            e.seconds = number_of(d, "seconds", e.seconds);
            if (d.contains("to")) {
                const auto& to = d["to"];
                if (!to.is_array() || to.size() != 2) {
                    bad("桌面事件的 to 应为 [x, y]");
                }
                e.to = {to[0].get<int>(), to[1].get<int>()};
            }
            s.desk.push_back(e);
        }
        for (const auto& f : j.value("faults", utils::Json::array())) {
            Fault fault;
            const std::string kind = text_of(f, "kind");
            const auto it = FAULTS.find(kind);
            if (it == FAULTS.end()) {
                bad("未知的故障 " + kind);
            }
            fault.kind = it->second;
            fault.at = static_cast<int>(number_of(f, "at", 1));
            fault.times = static_cast<int>(number_of(f, "times", 1));
            fault.field = text_of(f, "field");
            fault.sent = f.value("sent", true);
            if (fault.at < 1 || fault.times < 1) {
                bad("故障的 at 和 times 至少为 1");
            }
            s.faults.push_back(fault);
        }
        for (const auto& c : j.value("contacts", utils::Json::array())) {
            if (!c.is_object()) {
                bad("contacts 应为联系人对象的列表");
            }
            s.contacts.push_back({text_of(c, "company"), text_of(c, "name"), text_of(c, "phone"),
                                  text_of(c, "other_phones"), text_of(c, "remark")});
        }
        return s;
    } catch (const utils::Json::exception& e) {
        bad(e.what());
    }
}

Scenario load_scenario(const std::filesystem::path& file)
{
    std::string text;
    try {
        text = utils::read_file(file);
    } catch (const std::exception&) {
        throw ScenarioError("场景文件读不了：" + utils::path_text(file));
    }
    const auto j = utils::parse_json_text(text);
    if (!j) {
        throw ScenarioError("场景文件不是有效的 JSON：" + utils::path_text(file));
    }
    Scenario s = parse_scenario(*j);
    if (s.name.empty()) {
        s.name = utils::path_text(file.stem());
    }
    return s;
}

}  // namespace nivora::sim::wechat
