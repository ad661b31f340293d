#include "model/row.h"

#include <algorithm>

namespace nivora::model {

std::string_view label(Status s)
{
    switch (s) {
    case Status::PENDING: return "待处理";
    case Status::CHECKING: return "校验中";
    case Status::SEARCHING: return "搜索中";
    case Status::ADDING: return "添加中";
    case Status::SUCCESS_SENT: return "已发送申请";
    case Status::SUCCESS_FRIEND: return "已是好友";
    case Status::SKIP_DUP: return "跳过-重复";
    case Status::SKIP_NO_PHONE: return "跳过-电话为空";
    case Status::FAIL_CHECK: return "失败-校验未通过";
    case Status::FAIL_NOTFOUND: return "失败-搜索不到";
    case Status::FAIL_BADNUM: return "失败-号码异常";
    case Status::FAIL_INTERRUPT: return "失败-操作中断";
    case Status::FAIL_OTHER: return "失败-其他";
    }
    return "";
}

std::optional<Status> status_from_label(std::string_view text)
{
    for (Status s : ALL_STATUSES) {
        if (label(s) == text) {
            return s;
        }
    }
    return std::nullopt;
}

namespace {

template <typename Group> bool in_group(const Group& group, Status s)
{
    return std::find(group.begin(), group.end(), s) != group.end();
}

}  // namespace

bool is_success(Status s) { return in_group(SUCCESS_STATES, s); }
bool is_skip(Status s) { return in_group(SKIP_STATES, s); }
bool is_failure(Status s) { return in_group(FAIL_STATES, s) || s == Status::SKIP_NO_PHONE; }

bool may_have_been_sent(std::string_view reason) { return reason.find("可能已发送") != std::string_view::npos; }

bool applied_to(Status s, bool maybe_sent)
{
    return s == Status::SUCCESS_SENT || (s == Status::FAIL_OTHER && maybe_sent);
}

bool consumed(Status s, bool maybe_sent) { return applied_to(s, maybe_sent) || s == Status::SUCCESS_FRIEND; }

void Row::set_state(Status status, std::string_view reason)
{
    state = status;
    if (!reason.empty()) {
        fail_reason = reason;
    }
}

std::string Row::display_name() const
{
    if (!company.empty() && !name.empty()) {
        return company + " | " + name;
    }
    if (!name.empty()) {
        return name;
    }
    if (!company.empty()) {
        return company;
    }
    return "第 " + std::to_string(index) + " 行";
}

}  // namespace nivora::model
