#pragma once

#include "core/unfinished_batch.h"
#include "data/config.h"

#include <optional>
#include <string>

// What the window tells about the next batch before it starts: the batch an
// earlier session left unfinished, and tables that hold nothing to run.
namespace nivora::ui {

class WindowContext;

inline constexpr const char* EMPTY_TABLES_TITLE = "输入表里没有数据";
inline constexpr const char* EMPTY_TABLES_ACTION =
    "输入表里没有数据：先点「录入数据」填好名单，保存并关掉表格，再点「开 始」";
inline constexpr const char* EMPTY_TABLES_TEXT =
    "「输入数据」表和「临时添加数据」表里都还没有联系人，没有可以添加的。\n\n"
    "点「录入数据」，把客户的公司、姓名、电话填进去，保存后关掉表格，再点「开 始」。\n"
    "也可以把现成的 Excel 名单放进 data 文件夹，程序会问你要不要导入。";

// The status line for a batch the next Start resumes.
std::string resume_notice_text(const core::UnfinishedBatch& batch);

// That line for the batch the files describe; none when Start begins a new batch.
std::optional<std::string> resume_notice(const data::Settings& settings);

// True when the input and temporary tables both hold no contact. False when
// either cannot be read: the engine then says what is wrong with it.
bool nothing_to_run(const data::Settings& settings);

// Says so, in the status line and a box, when there is nothing to run; true
// when Start must stop there.
bool refuse_empty_tables(WindowContext& context);

}  // namespace nivora::ui
