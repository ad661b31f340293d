#include "data/pending.h"

#include "utils/atomic_file.h"
#include "utils/json_util.h"

#include <nlohmann/json.hpp>

namespace nivora::data {

namespace fs = std::filesystem;
using utils::Json;

std::vector<OutputRow> load_pending(const fs::path& path)
{
    std::vector<OutputRow> rows;
    const auto parsed = utils::read_json_object(path);
    if (!parsed || !parsed->contains("rows") || !parsed->at("rows").is_array()) {
        return rows;
    }
    for (const Json& r : parsed->at("rows")) {
        if (!r.is_array() || r.size() != 9) {
            continue;
        }
        OutputRow::Texts texts;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            texts[i] = r[i].is_string() ? r[i].get<std::string>() : std::string();
        }
        rows.push_back(OutputRow::from_texts(texts));
    }
    return rows;
}

void save_pending(const fs::path& path, const std::vector<OutputRow>& rows)
{
    Json list = Json::array();
    for (const auto& row : rows) {
        list.push_back(Json(row.texts()));
    }
    Json doc = Json::object();
    doc["rows"] = std::move(list);
    utils::atomic_write(path, utils::dump_json(doc));
}

void clear_pending(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
    fs::remove(utils::tmp_path_for(path), ignored);
}

std::optional<InFlight> load_inflight(const fs::path& path)
{
    const auto parsed = utils::read_json_object(path);
    if (!parsed) {
        return std::nullopt;
    }
    const auto text = [&](const char* key) {
        const auto it = parsed->find(key);
        return it != parsed->end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    InFlight r{{text("company"), text("name"), text("phone"), text("other_phones"), text("remark")},
               text("number"),
               text("time")};
    if (r.number.empty()) {
        return std::nullopt;
    }
    return r;
}

void save_inflight(const fs::path& path, const InFlight& r)
{
    Json doc = Json::object();
    doc["company"] = r.company;
    doc["name"] = r.name;
    doc["phone"] = r.phone;
    doc["other_phones"] = r.other_phones;
    doc["remark"] = r.remark;
    doc["number"] = r.number;
    doc["time"] = r.time;
    utils::atomic_write(path, utils::dump_json(doc));
}

}  // namespace nivora::data
