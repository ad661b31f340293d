#include "demo/options.h"

#include "demo/world.h"
#include "platform/os/process.h"
#include "utils/paths.h"
#include "wechat/selfcheck.h"

namespace nivora::demo {

DemoOptions parse_options(const std::vector<std::string>& args)
{
    DemoOptions o;
    o.headless = platform::has_argument(args, "--headless");
    o.scenario_file = platform::argument_value(args, "--scenario");
    o.real_clock = platform::has_argument(args, "--real-clock");
    o.real_ocr = platform::has_argument(args, "--real-ocr");
    o.autostart = platform::has_argument(args, "--autostart");
    o.selfcheck = wechat::wants_selfcheck(args);
    return o;
}

std::unique_ptr<wechat::OcrEngine> product_engine_if_asked(const DemoOptions& options)
{
    if (!options.real_ocr) {
        return nullptr;
    }
    try {
        return wechat::make_ppocr_engine();
    } catch (const wechat::OcrError& e) {
        throw DemoError(e.what());
    }
}

sim::wechat::Scenario stage_scenario(const DemoOptions& options, const data::Settings& cfg, std::ostream& notes)
{
    if (!options.scenario_file) {
        write_contacts_if_empty(sample_rows(), cfg);
        return demo_scenario();
    }
    sim::wechat::Scenario scenario;
    try {
        scenario = sim::wechat::load_scenario(utils::to_path(*options.scenario_file));
    } catch (const sim::wechat::ScenarioError& e) {
        throw DemoError(e.what());
    } catch (const std::exception& e) {
        throw DemoError("场景文件读不了：" + *options.scenario_file + "（" + e.what() + "）");
    }
    if (!scenario.contacts.empty()) {
        const std::vector<data::InputRecord> rows = scenario_rows(scenario);
        if (write_contacts_if_empty(rows, cfg)) {
            notes << "已把场景自带的 " << rows.size() << " 位联系人写进输入表\n";
        }
    }
    return scenario;
}

}  // namespace nivora::demo
