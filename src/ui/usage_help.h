#pragma once

#include <QString>

#include <array>
#include <string_view>

// The usage help behind the footer's "？": how a batch goes, what each table
// is for, what the states mean, what F9 does and where the files live. Every
// sentence says what this program does; change it with the program.
namespace nivora::ui {

struct HelpSection {
    std::string_view title;
    std::array<std::string_view, 7> lines;  // empty entries end the section
};

inline constexpr std::array<HelpSection, 5> USAGE_HELP = {{
    {"一轮是怎么跑的",
     {"点「录入数据」，把客户的公司名称、姓名、电话号码填进表里（其他电话号码、备注可以不填），保存后关掉表格。",
      "打开并登录电脑版微信，回到这里点「开 始」。程序先做一次环境自检，再一条一条处理：在微信里搜号码，"
      "搜到了就按「申请内容」发好友申请，每一条的结果都记进「输出结果」。",
      "两条申请之间按「间隔时间」随机等一会儿；填了「申请个数上限」，当天发够这么多条就自动停下。",
      "运行中程序要用鼠标和键盘操作微信：别去动微信，也别挡住它；要用电脑时先暂停。",
      "全部处理完，「输入数据」表会清空；因为临时原因没加上的，程序会问要不要再试一次。"}},
    {"暂停、F9 和继续",
     {"点「暂 停（F9）」或按 F9：等手上这一步做完就停下，按钮变成「继 续」。再点「继 续」或再按一次 F9 接着跑。",
      "F9 在微信或别的窗口里按也有效，不用先切回来。",
      "关掉程序、电脑死机或断电都不要紧：下次点「开 始」会从没跑完的那一条接着跑，已经发过申请的号码不会再发。",
      "有人要先加：先点「暂 停」，在「临时添加数据」表里填好、保存并关掉，再点「继 "
      "续」：这些人先处理，然后接着跑原来的名单。"}},
    {"每张表是做什么的（都在 data 文件夹里）",
     {"输入数据.xlsx：这一轮要添加的名单。跑完会清空；没跑完之前别改它。",
      "临时添加数据.xlsx：要插队先加的人。处理过的行会从这张表里删掉。",
      "输出结果.xlsx：每一条处理过的记录：执行状态（已发送申请、已是好友、失败-"
      "搜索不到……）、失败原因、实际使用号码和时间。"
      "这是最全的账本，程序不会清空它，旧记录只会挪进「历史数据」。",
      "未成功添加."
      "xlsx：这一轮没加上的联系人，备注里写着原因。开始新的一轮时会清空，以前各轮的记录在「输出结果」里都查得到。",
      "历史数据（文件夹）：输出结果超过 3000 条或有 15 天以前的记录时，程序会提议把旧记录挪到这里"
      "（输出结果只留最近 15 天、最多 3000 条，今天的不动），按月存成「输出历史_年-月.xlsx」。",
      "已导入（文件夹）：把别的 Excel 名单放进 data 文件夹，程序会问要不要导入到「输入数据」；导入后原文件挪到这里。"}},
    {"「状态」一行的意思",
     {"空闲：没有在跑。点「开 始」开始新的一轮，上次没跑完的会从断开的那条接着跑。", "运行中：正在操作微信，别去动它。",
      "已暂停：停下来了，在等你。「动作」一行写着原因；处理好后点「继 续」。",
      "等待协助：程序没认出微信左上角的「+」，请在微信里用鼠标点一下它。",
      "保存失败：Excel 表存不进去，多半是它在 Excel / WPS 里开着。关掉那张表，再点「继 续」。",
      "已停止：出了意外的错误，这一轮停了。「动作」一行写着原因；点「开 "
      "始」会接着跑，反复出现就把当天的日志发给客服。"}},
    {"文件在哪里",
     {"设置：程序文件夹里的 config.json。", "数据：data 文件夹，上面这些表和记录进度的 checkpoint.json 都在里面。",
      "日志：logs 文件夹，每天一个「Nivora_年月日.log」，还有「自检结果.txt」和出问题时的截图。"}},
}};

// The help as rich text for a label; `root` is the program's folder as shown
// to the user.
QString usage_help_html(const QString& root);

}  // namespace nivora::ui
