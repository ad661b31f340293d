#include "sim/wechat/faults.h"

namespace nivora::sim::wechat {

bool FaultPlan::strikes(FaultKind k, int occurrence, const std::string& field) const
{
    return find(k, occurrence, field) != nullptr;
}

const Fault* FaultPlan::find(FaultKind k, int occurrence, const std::string& field) const
{
    for (const Fault& f : faults_) {
        if (f.kind == k && (f.field.empty() || f.field == field) && f.strikes(occurrence)) {
            return &f;
        }
    }
    return nullptr;
}

FaultPlan::PasteFaults FaultPlan::count_paste(const std::string& field)
{
    const int n = ++pastes_;
    const int nf = ++field_pastes_[field];
    PasteFaults out;
    for (const Fault& f : faults_) {
        // Without a field a lost paste counts every Ctrl+V, with one only those into the field.
        if (f.kind == FaultKind::PASTE_LOST && (f.field.empty() ? f.strikes(n) : f.field == field && f.strikes(nf))) {
            out.lost = true;
        }
    }
    out.shortened = strikes(FaultKind::READBACK_WRONG, nf, field);
    return out;
}

void FaultPlan::steal_focus(SimDesktop& desktop) const
{
    for (WindowId id : thieves_) {
        desktop.force_foreground(id);
    }
}

}  // namespace nivora::sim::wechat
