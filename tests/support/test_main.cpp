#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Tests build local times with from_local(); a fixed zone keeps midnight
    // and day boundaries the same on every machine.
    setenv("TZ", "CST-8", 1);  // China time, no DST, no tzdata needed
    tzset();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
