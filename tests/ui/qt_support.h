#pragma once

#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace nivora::ui::test {

// The one QApplication of a test program, on the offscreen platform.
inline QApplication& qt_app()
{
    static int argc = 1;
    static char name[] = "nivora-ui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Processes events until the condition holds, giving up after a minute of
// wall time; yields between tries instead of sleeping.
template <typename F> bool process_until(F condition)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
        QCoreApplication::processEvents();
        if (condition()) {
            return true;
        }
        std::this_thread::yield();
    }
    return condition();
}

}  // namespace nivora::ui::test
