// Spreadsheets dropped into the data folder: offered while idle, one per
// check, with the column mapping dialog when no phone column is recognised.
#include "data/importer.h"
#include "ui/app.h"
#include "ui/run_dialog.h"
#include "ui/status_panel.h"
#include "ui/theme.h"
#include "utils/logger.h"
#include "utils/paths.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <typeinfo>

namespace nivora::ui {

namespace fs = std::filesystem;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

fs::path input_path(const data::Settings& cfg) { return data::input_table_path(cfg); }

}  // namespace

void NivoraApp::_import_tick()
{
    try {
        _import_dropped();
    } catch (const std::exception& e) {
        log_error(std::string("投放导入检查失败：") + typeid(e).name() + ": " + e.what());
    }
    if (deps_.timers) {
        QTimer::singleShot(IMPORT_EVERY_MS, this, [this] { _import_tick(); });
    }
}

void NivoraApp::_import_dropped()
{
    if (state() != UiState::IDLE || import_busy_ || mapping_dialog_ != nullptr) {
        return;
    }
    std::optional<fs::path> file;
    for (const auto& p : data::list_drop_files(utils::data_dir(), input_path(cfg_))) {
        if (!skip_.contains(utils::path_text(p.filename()))) {
            file = p;
            break;
        }
    }
    if (!file) {
        return;
    }
    const std::string name = utils::path_text(file->filename());
    std::optional<data::SheetData> sheet;
    try {
        sheet = data::read_sheet(*file, cfg_.import_mapping);
    } catch (const std::exception& e) {
        const int n = ++failures_[name];
        log_error("投放文件读不了（第 " + std::to_string(n) + " 次）：" + name + "：" + e.what());
        if (n >= IMPORT_MAX_FAILURES) {
            skip_.insert(name);
            set_action(q(name + " 读取失败，已暂时忽略"));
        }
        return;
    }
    if (!sheet || sheet->rows.empty()) {
        skip_.insert(name);
        return;
    }
    import_busy_ = true;
    if (sheet->needs_mapping) {
        _show_mapping_dialog(*sheet);
    } else {
        _ask_import(*sheet);
    }
    import_busy_ = false;
}

void NivoraApp::_ask_import(const data::SheetData& sheet)
{
    const QString text =
        q(data::preview_text(sheet)) +
        "\n\n要追加到「输入数据」表吗？\n导入后按主表同样的校验和间隔流程执行，原文件会移到 data\\已导入。";
    if (!prompter().ask_yes_no(this, "发现待导入的文件", text)) {
        skip_.insert(utils::path_text(sheet.path.filename()));
        return;
    }
    _do_import(sheet);
}

void NivoraApp::_do_import(const data::SheetData& sheet)
{
    if (state() != UiState::IDLE) {
        prompter().info(
            this, "先跑完这一轮",
            "任务正在运行，现在不改「输入数据」。\n文件留在 data 文件夹，等这一轮结束回到空闲后会自动再问一次。");
        return;
    }
    const std::string name = utils::path_text(sheet.path.filename());
    const bool was_busy = import_busy_;
    import_busy_ = true;
    try {
        const data::ImportResult r = data::import_file(utils::data_dir(), input_path(cfg_), sheet, *deps_.clock);
        const std::string n = std::to_string(r.count);
        std::string text = "已导入 " + n + " 条到输入数据";
        if (!r.new_path.empty()) {
            text += "（原文件已移到 data\\已导入）";
        }
        set_action(q(text));
        log_info("投放导入 " + name + "：" + n + " 条");
    } catch (const std::exception& e) {
        prompter().error(this, "导入失败",
                         q("没能导入「" + name + "」：\n" + e.what() + "\n\n原文件已保留在 data 文件夹，没有丢数据。"));
        skip_.insert(name);
    }
    import_busy_ = was_busy;
}

void NivoraApp::_show_mapping_dialog(const data::SheetData& sheet)
{
    if (mapping_dialog_ != nullptr) {
        return;
    }
    const std::string name = utils::path_text(sheet.path.filename());
    const int shown = static_cast<int>(std::min<std::size_t>(sheet.headers.size(), MAPPING_SHOWN_HEADERS));
    const int height = _dialog_height(std::min(760, 230 + 40 * std::max(1, shown)));
    auto* d = make_dialog("请选择每一列是什么", q("「" + name + "」的表头没有认出电话号码"),
                          "请把每一列选成对应的字段；用不到的列选「忽略」。\n至少要有一列是「电话号码」。");
    mapping_dialog_ = d;

    auto* list = new QScrollArea(d);
    list->setObjectName("mappingList");
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFixedHeight(std::max(100, height - 250));
    auto* inner = new QWidget;
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setVerticalSpacing(6);
    std::vector<QComboBox*> combos;
    for (int i = 0; i < shown; ++i) {
        const std::string& header = sheet.headers[static_cast<std::size_t>(i)];
        auto* label = new QLabel(header.empty() ? QString("第 %1 列").arg(i + 1) : q(header));
        label->setFixedWidth(260);
        label->setFont(theme::font(theme::BODY));
        auto* combo = new QComboBox;
        combo->setFixedWidth(170);
        combo->setFont(theme::font(theme::BODY));
        combo->addItem(IGNORE_CHOICE);
        for (const auto& f : data::FIELD_LABELS) {
            combo->addItem(q(f.label), q(f.field));
        }
        for (const auto& [column, field] : sheet.mapping) {
            if (static_cast<int>(column) == i) {
                combo->setCurrentText(q(data::field_label(field)));
            }
        }
        grid->addWidget(label, i, 0, Qt::AlignLeft);
        grid->addWidget(combo, i, 1, Qt::AlignLeft);
        combos.push_back(combo);
    }
    grid->setRowStretch(shown, 1);
    grid->setColumnStretch(2, 1);
    list->setWidget(inner);
    d->content()->addWidget(list);

    const auto skip = [this, name] {
        skip_.insert(name);
        _close_mapping_dialog();
    };
    d->add_button("跳过，本次不再提示", false, 160, skip);
    d->add_button("导入到输入数据", true, 140, [this, sheet, combos, d] {
        std::vector<std::pair<std::size_t, std::string>> mapping;
        bool has_phone = false;
        for (std::size_t i = 0; i < combos.size(); ++i) {
            const QString field = combos[i]->currentData().toString();
            if (field.isEmpty()) {
                continue;
            }
            mapping.emplace_back(i, field.toStdString());
            has_phone = has_phone || field == "phone" || field == "other_phones";
        }
        if (!has_phone) {
            prompter().warn(d, "还差一列电话", "请至少把一列选成「电话号码」。");
            return;
        }
        data::SheetData chosen = sheet;
        chosen.mapping = mapping;
        chosen.needs_mapping = false;
        data::SavedMapping saved = cfg_.import_mapping;
        for (const auto& [column, field] : mapping) {
            const std::string& header = sheet.headers[column];
            if (!header.empty()) {
                saved[data::normalize_header(header)] = field;
            }
        }
        cfg_.import_mapping = saved;
        save_settings_quietly();
        _close_mapping_dialog();
        _do_import(chosen);
    });
    d->on_close_box(skip);
    _center_dialog(d, 620, height);
}

void NivoraApp::_close_mapping_dialog()
{
    RunDialog* d = mapping_dialog_;
    mapping_dialog_ = nullptr;
    if (d != nullptr) {
        d->dismiss();
    }
}

}  // namespace nivora::ui
