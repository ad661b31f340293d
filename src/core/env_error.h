#pragma once

#include "core/run_state.h"

#include <stdexcept>
#include <string>

namespace nivora::core {

// The environment is unfit for a batch: WeChat missing, the self-check
// failed, the user declined to help with "+", the team database refused this
// PC. Its text is shown as is; its cause says which.
class EnvError : public std::runtime_error {
public:
    explicit EnvError(const std::string& message, PauseCause cause = PauseCause::ENVIRONMENT)
        : std::runtime_error(message), cause_(cause)
    {
    }
    PauseCause cause() const { return cause_; }

private:
    PauseCause cause_;
};

}  // namespace nivora::core
