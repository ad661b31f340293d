#include "ui/window_context.h"

#include "data/excel_io.h"
#include "ui/batch_progress_view.h"
#include "ui/status_panel.h"
#include "ui/text.h"
#include "utils/logger.h"
#include "utils/paths.h"

namespace nivora::ui {

void WindowContext::set_action(const QString& text) const
{
    if (status_ != nullptr) {
        status_->set(StatusKey::ACTION, text.toStdString());
    }
}

void WindowContext::clear_last_batch() const
{
    if (status_ != nullptr) {
        status_->clear_row_lines();
    }
    if (progress_ != nullptr) {
        progress_->clear();
    }
}

void WindowContext::set_action_now(const QString& text) const
{
    set_action(text);
    if (status_ != nullptr) {
        status_->repaint();
    }
}

void WindowContext::save_settings_quietly()
{
    try {
        // Only the engine writes the remembered "+" position: keep what it
        // stored while the window was open instead of the window's older copy.
        if (auto on_disk = data::load(utils::config_path()).plus_button_rel) {
            settings_.plus_button_rel = on_disk;
        }
        data::save(settings_, utils::config_path());
    } catch (const data::PasswordNotStored& e) {
        utils::get_logger().error(e.what());
    } catch (const std::exception& e) {
        utils::get_logger().error(std::string("保存设置失败：") + e.what());
    }
}

void WindowContext::open_file(const std::filesystem::path& path) const
{
    if (!system().open_with_default_program(utils::path_text(path))) {
        set_action(to_qstring("打不开文件：" + utils::path_text(path)));
    }
}

std::filesystem::path WindowContext::input_table_path() const { return data::input_table_path(settings_); }

}  // namespace nivora::ui
