#include "demo/world.h"

#include "model/checkpoint.h"
#include "platform/os/process.h"
#include "utils/logger.h"
#include "utils/paths.h"

#include <string>

namespace nivora::demo {

namespace fs = std::filesystem;
namespace simwx = sim::wechat;

void use_demo_root()
{
    const auto home = platform::environment_variable("NIVORA_HOME");
    if (!home || home->empty()) {
        platform::set_environment_variable("NIVORA_HOME", utils::path_text(utils::exe_dir() / "demo"));
    }
}

namespace {

struct SampleContact {
    data::InputRecord row;
    // Who each number belongs to in the simulated directory; numbers left
    // out are not found.
    std::vector<simwx::Person> people;
};

simwx::Person stranger(const char* phone, const char* nickname, const char* region)
{
    return {.phone = phone, .kind = simwx::PersonKind::STRANGER, .nickname = nickname, .region = region};
}

simwx::Person friend_of(const char* phone, const char* nickname, const char* remark, const char* tag)
{
    return {.phone = phone, .kind = simwx::PersonKind::FRIEND, .nickname = nickname, .remark = remark, .tags = {tag}};
}

// Every outcome a batch can give: sent, already a friend, not found, a bad
// number, an empty cell, repeats in the table and in the other numbers, and
// rows saved by their other numbers.
const std::vector<SampleContact>& sample_contacts()
{
    static const std::vector<SampleContact> contacts = {
        {{"星河科技有限公司", "王五", "13800001111", "", "展会名单"}, {stranger("13800001111", "王五", "广东 深圳")}},
        {{"蓝海贸易", "赵六", "13900002222", "", ""}, {friend_of("13900002222", "赵六", "赵六-蓝海贸易", "客户")}},
        {{"云帆物流", "孙七", "13700003333", "13600004444", ""}, {stranger("13600004444", "孙七", "浙江 杭州")}},
        {{"金石建材", "周八", "13500005555", "", "老客户介绍"}, {stranger("13500005555", "周八", "江苏 南京")}},
        {{"青山食品", "吴九", "12345", "", ""}, {}},
        {{"明远咨询", "郑十", "13300007777", "", ""}, {stranger("13300007777", "郑十", "北京")}},
        {{"华通电子", "钱一", "13811112222", "", ""}, {stranger("13811112222", "钱一", "上海")}},
        {{"东方纺织", "冯二", "", "", "名片上没有电话"}, {}},
        {{"北辰医疗", "陈三", "13822223333", "", ""}, {}},
        {{"南山茶业", "褚四", "13800001111", "", "与星河科技同一号码"}, {}},
        {{"远航船务", "卫五", "13833334444", "", ""}, {friend_of("13833334444", "卫五", "卫五-远航船务", "供应商")}},
        {{"新锐设计", "蒋六", "13844445555", "", ""}, {stranger("13844445555", "蒋六", "广东 广州")}},
        {{"恒信财务", "沈七", "138 4444 5555", "", ""}, {}},
        {{"光明乳业", "韩八", "1385555666", "13855556666", ""}, {stranger("13855556666", "韩八", "上海")}},
        {{"瑞丰农业", "杨九", "13866667777", "13877778888、13888889999", ""},
         {stranger("13888889999", "杨九", "山东 济南")}},
        {{"金桥地产", "朱十", "13900001234", "", ""}, {stranger("13900001234", "朱十", "天津")}},
        {{"天成机械", "秦一", "13900002345", "", ""}, {}},
        {{"华美装饰", "尤二", "13900003456", "", ""}, {stranger("13900003456", "尤二", "福建 厦门")}},
        {{"福达汽配", "许三", "", "13900004567", ""}, {stranger("13900004567", "许三", "湖北 武汉")}},
        {{"宏图教育", "何四", "13900005678", "", ""}, {friend_of("13900005678", "何四", "何四-宏图教育", "老客户")}},
        {{"润泽环保", "吕五", "13900006789", "", ""}, {stranger("13900006789", "吕五", "四川 成都")}},
        {{"锦程旅游", "施六", "电话待补", "", ""}, {}},
        {{"同创软件", "张七", "13900007890", "", "展会名单"}, {stranger("13900007890", "张七", "浙江 宁波")}},
        {{"盛世广告", "孔八", "13900002222", "", ""}, {}},
        {{"万家超市", "曹九", "13700003333", "", ""}, {}},
        {{"新华书店", "严十", "13911112222", "", ""}, {stranger("13911112222", "严十", "河南 郑州")}},
        {{"中联物流", "华一", "13922223333", "13800001111", ""}, {}},
        {{"海天调味", "金二", "13933334444", "", ""}, {stranger("13933334444", "金二", "广东 佛山")}},
        {{"长城五金", "魏三", "13944445555", "", ""}, {friend_of("13944445555", "魏三", "魏三-长城五金", "同事")}},
        {{"绿源果业", "陶四", "13955556666", "", ""}, {stranger("13955556666", "陶四", "云南 昆明")}},
    };
    return contacts;
}

}  // namespace

std::vector<data::InputRecord> sample_rows()
{
    std::vector<data::InputRecord> rows;
    for (const auto& c : sample_contacts()) {
        rows.push_back(c.row);
    }
    return rows;
}

std::vector<data::InputRecord> scenario_rows(const simwx::Scenario& scenario)
{
    std::vector<data::InputRecord> rows;
    for (const auto& c : scenario.contacts) {
        rows.push_back({c.company, c.name, c.phone, c.other_phones, c.remark});
    }
    return rows;
}

bool write_contacts_if_empty(const std::vector<data::InputRecord>& rows, const data::Settings& cfg)
{
    const fs::path input = data::input_table_path(cfg);
    try {
        if (auto c = model::load(utils::checkpoint_path()); c && !c->finished()) {
            return false;
        }
        if (fs::exists(input) && !data::read_input_rows(input).empty()) {
            return false;
        }
        data::write_input_rows(input, rows);
        return true;
    } catch (const std::exception& e) {
        utils::get_logger().error(std::string("演示：示例名单没能写入：") + e.what());
        return false;
    }
}

bool write_sample_input() { return write_contacts_if_empty(sample_rows(), data::load()); }

simwx::Scenario demo_scenario(bool plus_unrecognisable)
{
    simwx::Scenario s;
    s.name = "demo";
    s.tags = {"客户", "同事", "供应商", "老客户"};
    s.chats = {"文件传输助手", "王芳", "销售部群", "张伟"};
    s.favorites = {"报价单模板", "客户回访话术"};
    s.main_window = platform::Rect{60, 40, 60 + 960, 40 + 680};
    for (const auto& c : sample_contacts()) {
        s.directory.insert(s.directory.end(), c.people.begin(), c.people.end());
    }
    if (plus_unrecognisable) {
        s.faults.push_back({.kind = simwx::FaultKind::PLUS_UNRECOGNISABLE});
    }
    return s;
}

DemoWorld::DemoWorld(utils::Clock& clock, bool plus_unrecognisable)
    : DemoWorld(clock, demo_scenario(plus_unrecognisable))
{
}

DemoWorld::DemoWorld(utils::Clock& clock, simwx::Scenario scenario, simwx::Journal journal)
    : desktop(clock, simwx::desktop_config(scenario)),
      client(simwx::WeChatClient::launch(desktop, std::move(scenario), std::move(journal))), ocr(desktop, *client)
{
}

}  // namespace nivora::demo
