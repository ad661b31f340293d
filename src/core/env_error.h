#pragma once

#include <stdexcept>

namespace nivora::core {

// The environment is unfit for a batch: WeChat missing, the self-check
// failed, or the user declined to help with "+". Its text is shown as is.
class EnvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace nivora::core
