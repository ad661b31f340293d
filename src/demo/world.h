#pragma once

#include "data/config.h"
#include "data/excel_io.h"
#include "sim/sim_desktop.h"
#include "sim/sim_ocr.h"
#include "sim/wechat/client.h"
#include "sim/wechat/journal.h"
#include "utils/clock.h"

#include <memory>
#include <vector>

// The demo's world: the simulated WeChat client on a simulated desktop, for
// machines without WeChat, and the sample contacts it knows. The demo's data
// lives in a root folder of its own.
namespace nivora::demo {

// Makes <program folder>/demo the root folder unless NIVORA_HOME is set.
void use_demo_root();

// The sample contacts: every outcome a batch can give.
std::vector<data::InputRecord> sample_rows();

// The contacts a scenario brings, as input rows.
std::vector<data::InputRecord> scenario_rows(const sim::wechat::Scenario& scenario);

// Writes the rows as the input table unless a batch is unfinished or the
// table already holds contacts (the user's own rows always win); true when it
// wrote them.
bool write_contacts_if_empty(const std::vector<data::InputRecord>& rows, const data::Settings& cfg);

// The sample contacts into the input table the settings on disk name, as
// write_contacts_if_empty does.
bool write_sample_input();

// The simulated client of the demo; its directory matches the sample contacts.
sim::wechat::Scenario demo_scenario(bool plus_unrecognisable = false);

// A simulated desktop with the client logged in, and the simulator's text
// reader, which hands back the client's own text boxes.
struct DemoWorld {
    explicit DemoWorld(utils::Clock& clock, bool plus_unrecognisable = false);
    DemoWorld(utils::Clock& clock, sim::wechat::Scenario scenario, sim::wechat::Journal journal = {});
    sim::SimDesktop desktop;
    std::shared_ptr<sim::wechat::WeChatClient> client;
    sim::SimOcr ocr;
};

// Where the demo appends the applications the simulated client sent.
inline constexpr const char* SIM_JOURNAL_NAME = "sim-journal.jsonl";

}  // namespace nivora::demo
