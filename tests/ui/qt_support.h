#pragma once

#include <QApplication>
#include <QCoreApplication>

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

// Processes events until the condition holds or the tries run out; yields
// between tries instead of sleeping.
template <typename F> bool process_until(F condition, int tries = 2000000)
{
    for (int i = 0; i < tries; ++i) {
        QCoreApplication::processEvents();
        if (condition()) {
            return true;
        }
        std::this_thread::yield();
    }
    return condition();
}

}  // namespace nivora::ui::test
