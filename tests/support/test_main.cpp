#include "platform/os/process.h"
#include "support/temp_dir.h"
#include "utils/paths.h"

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
    // A saved database password goes to libpq's password file: never the real
    // one in the home folder. Programs the tests start inherit this one.
    const nivora::test::TempDir password_dir;
    nivora::platform::set_environment_variable("PGPASSFILE", nivora::utils::path_text(password_dir / "pgpass"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
