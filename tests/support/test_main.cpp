#include "platform/os/process.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv)
{
    // Tests build local times with from_local(); a fixed zone keeps midnight
    // and day boundaries the same on every machine.
    nivora::platform::set_environment_variable("TZ", "CST-8");  // China time, no DST, no tzdata needed
#ifdef _WIN32
    _tzset();
#else
    tzset();
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
