#include "ui/import_flow.h"

#include "data/xlsx/error.h"
#include "ui/run_control.h"
#include "ui/run_dialog.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/window_context.h"
#include "utils/error_text.h"
#include "utils/logger.h"
#include "utils/paths.h"
#include "utils/text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace nivora::ui {

namespace fs = std::filesystem;

namespace {

// A column without a header by its number and, for a sheet without a header
// row, its first value, so that the user sees what the column holds.
QString column_title(const data::SheetData& sheet, std::size_t column)
{
    QString title = QString("第 %1 列").arg(column + 1);
    if (!sheet.has_header && !sheet.rows.empty() && column < sheet.rows.front().size()) {
        const std::string& first = sheet.rows.front()[column];
        if (!first.empty()) {
            title += "（" + to_qstring(utils::take(first, 16)) + "）";
        }
    }
    return title;
}

}  // namespace

void ImportFlow::tick()
{
    try {
        check_dropped();
    } catch (const std::exception& e) {
        utils::get_logger().error("投放导入检查失败：" + utils::describe_error(e));
    }
    if (context_.deps().timers) {
        QTimer::singleShot(IMPORT_EVERY_MS, &context_.window(), [this] { tick(); });
    }
}

void ImportFlow::check_dropped()
{
    if (run_.state() != UiState::IDLE || busy_ || mapping_dialog_ != nullptr) {
        return;
    }
    // An old-format file can never be read: the user is told once how to
    // convert it, and it is not tried again.
    for (const auto& p : data::list_old_format_files(utils::data_dir())) {
        const std::string name = utils::path_text(p.filename());
        if (!skip_.contains(name)) {
            set_aside_old_format(name);
            return;
        }
    }
    data::Settings& cfg = context_.settings();
    std::optional<fs::path> file;
    for (const auto& p : data::list_drop_files(utils::data_dir(), context_.input_table_path())) {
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
        sheet = data::read_sheet(*file, cfg.import_mapping);
    } catch (const std::exception& e) {
        const auto* workbook_error = dynamic_cast<const xlsx::XlsxError*>(&e);
        if (workbook_error != nullptr && workbook_error->kind() == xlsx::ErrorKind::legacy_or_encrypted) {
            utils::get_logger().error("投放文件读不了：" + name + "：" + utils::describe_error(e));
            set_aside_old_format(name);
            return;
        }
        if (workbook_error != nullptr && (workbook_error->kind() == xlsx::ErrorKind::password_protected ||
                                          workbook_error->kind() == xlsx::ErrorKind::binary_workbook ||
                                          workbook_error->kind() == xlsx::ErrorKind::not_worksheet ||
                                          workbook_error->kind() == xlsx::ErrorKind::sheet_missing)) {
            // Trying again cannot help; the message says what the user can do.
            utils::get_logger().error("投放文件读不了：" + name + "：" + utils::describe_error(e));
            skip_.insert(name);
            context_.set_action(to_qstring(name + " 读不了，已跳过"));
            context_.prompter().info(&context_.window(), "这个文件读不了", to_qstring(e.what()));
            return;
        }
        const int n = ++failures_[name];
        utils::get_logger().error("投放文件读不了（第 " + std::to_string(n) + " 次）：" + name + "：" +
                                  utils::describe_error(e));
        if (n >= IMPORT_MAX_FAILURES) {
            skip_.insert(name);
            context_.set_action(to_qstring(name + " 读取失败，已暂时忽略"));
        }
        return;
    }
    if (!sheet || sheet->rows.empty()) {
        skip_.insert(name);
        return;
    }
    busy_ = true;
    if (sheet->needs_mapping) {
        show_mapping_dialog(*sheet);
    } else {
        ask(*sheet);
    }
    busy_ = false;
}

void ImportFlow::set_aside_old_format(const std::string& name)
{
    skip_.insert(name);
    context_.set_action(to_qstring(name + " 是旧版 .xls 或加了密码的表格，读不了，已跳过：请另存为 .xlsx 后再放进来"));
    context_.prompter().info(&context_.window(), "这个文件读不了",
                             to_qstring("「" + name +
                                        "」是旧版 .xls 表格，或加了打开密码的表格，程序读不了。\n\n"
                                        "请用 Excel 或 WPS 打开它，另存为「Excel 工作簿 (*.xlsx)」"
                                        "（有密码的先去掉密码），再把新文件放进 data 文件夹。"));
}

void ImportFlow::ask(const data::SheetData& sheet)
{
    const QString text =
        to_qstring(data::preview_text(sheet)) +
        "\n\n要追加到「输入数据」表吗？\n导入后按主表同样的校验和间隔流程执行，原文件会移到 data\\已导入。";
    if (!context_.prompter().ask_yes_no(&context_.window(), "发现待导入的文件", text)) {
        skip_.insert(utils::path_text(sheet.path.filename()));
        return;
    }
    import(sheet);
}

void ImportFlow::import(const data::SheetData& sheet)
{
    if (run_.state() != UiState::IDLE) {
        context_.prompter().info(
            &context_.window(), "先跑完这一轮",
            "任务正在运行，现在不改「输入数据」。\n文件留在 data 文件夹，等这一轮结束回到空闲后会自动再问一次。");
        return;
    }
    const std::string name = utils::path_text(sheet.path.filename());
    const bool was_busy = busy_;
    busy_ = true;
    try {
        const data::ImportResult r =
            data::import_file(utils::data_dir(), context_.input_table_path(), sheet, context_.clock());
        const std::string n = std::to_string(r.count);
        std::string text = "已导入 " + n + " 条到输入数据";
        if (!r.new_path.empty()) {
            text += "（原文件已移到 data\\已导入）";
        }
        // The last batch's row and bars no longer describe the table.
        context_.clear_last_batch();
        context_.set_action(to_qstring(text));
        utils::get_logger().info("投放导入 " + name + "：" + n + " 条");
    } catch (const std::exception& e) {
        context_.prompter().error(
            &context_.window(), "导入失败",
            to_qstring("没能导入「" + name + "」：\n" + e.what() + "\n\n原文件已保留在 data 文件夹，没有丢数据。"));
        skip_.insert(name);
    }
    busy_ = was_busy;
}

void ImportFlow::show_mapping_dialog(const data::SheetData& sheet)
{
    if (mapping_dialog_ != nullptr) {
        return;
    }
    const std::string name = utils::path_text(sheet.path.filename());
    const int shown = static_cast<int>(std::min<std::size_t>(sheet.headers.size(), MAPPING_SHOWN_HEADERS));
    const int height =
        dialog_height_on_screen(context_.window(), context_.system(), std::min(760, 230 + 40 * std::max(1, shown)));
    const std::string heading =
        sheet.has_header ? "「" + name + "」的表头没有认出电话号码" : "「" + name + "」没有表头，第一行也是联系人";
    auto* d = new RunDialog(&context_.window(), "请选择每一列是什么", to_qstring(heading),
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
        auto* label =
            new QLabel(header.empty() ? column_title(sheet, static_cast<std::size_t>(i)) : to_qstring(header));
        label->setFixedWidth(260);
        label->setFont(theme::font(theme::BODY));
        auto* combo = new QComboBox;
        combo->setFixedWidth(170);
        combo->setFont(theme::font(theme::BODY));
        combo->addItem(IGNORE_CHOICE);
        for (const auto& f : data::FIELD_LABELS) {
            combo->addItem(to_qstring(f.label), to_qstring(f.field));
        }
        for (const auto& [column, field] : sheet.mapping) {
            if (static_cast<int>(column) == i) {
                combo->setCurrentText(to_qstring(data::field_label(field)));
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
        close_mapping_dialog();
    };
    d->add_button("跳过，本次不再提示", false, 160, skip);
    d->add_button("导入到输入数据", true, 140, [this, sheet, combos] { import_with_chosen_columns(sheet, combos); });
    d->on_close_box(skip);
    d->show_centered_over(context_.window(), 620, height);
}

// The mapping dialog's import button: the chosen columns are remembered by
// their headers for later files.
void ImportFlow::import_with_chosen_columns(const data::SheetData& sheet, const std::vector<QComboBox*>& combos)
{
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
        context_.prompter().warn(mapping_dialog_, "还差一列电话", "请至少把一列选成「电话号码」。");
        return;
    }
    data::SheetData chosen = sheet;
    chosen.mapping = mapping;
    chosen.needs_mapping = false;
    data::SavedMapping saved = context_.settings().import_mapping;
    for (const auto& [column, field] : mapping) {
        const std::string& header = sheet.headers[column];
        if (!header.empty()) {
            saved[data::normalize_header(header)] = field;
        }
    }
    context_.settings().import_mapping = saved;
    context_.save_settings_quietly();
    close_mapping_dialog();
    import(chosen);
}

void ImportFlow::close_mapping_dialog()
{
    RunDialog* d = mapping_dialog_;
    mapping_dialog_ = nullptr;
    if (d != nullptr) {
        d->dismiss();
    }
}

}  // namespace nivora::ui
