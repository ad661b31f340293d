#include "ui/earlier_folder_offer.h"

#include "data/earlier_folder.h"
#include "platform/os/process.h"
#include "ui/prompter.h"
#include "utils/logger.h"
#include "utils/paths.h"

#include <QString>

#include <vector>

namespace nivora::ui {

namespace {

namespace fs = std::filesystem;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Where the installer puts the program, for a user who unpacks a ZIP beside it.
std::vector<fs::path> installed_folders()
{
    std::vector<fs::path> folders;
    if (const auto local = platform::environment_variable("LOCALAPPDATA"); local && !local->empty()) {
        folders.push_back(utils::to_path(*local) / "Programs" / "Nivora");
    }
    return folders;
}

}  // namespace

void offer_earlier_folder(const fs::path& root, Prompter& prompter)
{
    if (!data::is_new_program_folder(root)) {
        return;
    }
    const auto found = data::find_earlier_folders(root, installed_folders());
    if (found.empty()) {
        return;
    }
    const data::EarlierFolder& earlier = found.front();
    const std::string where = utils::path_text(earlier.root);
    const std::string question = "找到了以前用过的 Nivora 文件夹：\n" + where + "\n里面已经处理过 " +
                                 std::to_string(earlier.ledger_rows) +
                                 " 行。\n\n要把它的设置、表格和「+」的位置搬到这个新文件夹吗？"
                                 "搬过来后，已经申请过的号码不会再申请一次。\n（旧文件夹里的文件不会被改动）";
    if (!prompter.ask_yes_no(nullptr, "接着用以前的数据？", q(question))) {
        data::decline_take_over(root);
        utils::get_logger().info("没有接管以前的文件夹：" + where);
        return;
    }
    try {
        data::take_over_folder(earlier.root, root);
        utils::get_logger().info("已接管以前的文件夹：" + where);
        prompter.info(nullptr, "已搬过来", q("设置和表格已从以下文件夹搬过来：\n" + where));
    } catch (const std::exception& e) {
        utils::get_logger().error("接管以前的文件夹失败：" + where, e);
        prompter.error(nullptr, "没能搬过来",
                       q("没能把以前文件夹里的数据搬过来（这个文件夹保持原样）：\n" + std::string(e.what()) +
                         "\n\n可以关掉程序，把旧文件夹里的 config.json 和 data 文件夹手动复制到新文件夹。"));
    }
}

}  // namespace nivora::ui
