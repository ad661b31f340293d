#include "app/folder_guard.h"

#include "platform/desktop.h"

namespace nivora::app {

bool bring_forward(platform::Desktop& desktop, const platform::LockHolder& holder)
{
    if (!holder.window) {
        return false;
    }
    const auto w = static_cast<platform::WindowId>(*holder.window);
    if (!desktop.is_window(w)) {
        return false;
    }
    desktop.restore(w);
    desktop.switch_to(w);
    return true;
}

}  // namespace nivora::app
