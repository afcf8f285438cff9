// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// One installer at a time, between real processes: natively with the lock file, under Wine with
// the named mutex.
#include "vesk/platform/instance_guard.h"

#include "launcher/process_runner.h"

#include <gtest/gtest.h>

#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

using vesk::platform::InstanceGuard;
using namespace vesk::launcher::testing;

namespace {

std::string probe_says(const std::string &mode, const std::string &name)
{
    const RunResult result = run_program(native_path(INSTANCE_GUARD_PROBE), {mode, name});
    std::string out = result.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string guard_name()
{
#if defined(_WIN32)
    return "Global\\Quorvantis.Pictoriva.Installer.test";
#else
    return use_fresh_temp_directory() + "/installer.lock";
#endif
}

TEST(InstanceGuard, OneHolderAtATimeAndACrashedHolderNeverBlocks)
{
    const std::string name = guard_name();
    {
        InstanceGuard::Attempt first = InstanceGuard::acquire(name);
        ASSERT_EQ(first.state, InstanceGuard::State::held) << first.error;
        // Another process, and this one again, find it taken.
        EXPECT_EQ(probe_says("try", name), "busy");
        EXPECT_EQ(InstanceGuard::acquire(name).state, InstanceGuard::State::busy);
    }
    // Released with its holder.
    EXPECT_EQ(probe_says("try", name), "held");
    // A holder that ends without releasing: the system lets go.
    EXPECT_EQ(probe_says("crash", name), "held");
    InstanceGuard::Attempt after_crash = InstanceGuard::acquire(name);
    EXPECT_EQ(after_crash.state, InstanceGuard::State::held) << after_crash.error;
}

#if !defined(_WIN32)
TEST(InstanceGuard, RefusesALockFileThatIsALink)
{
    const std::string directory = use_fresh_temp_directory();
    const std::string target = directory + "/elsewhere";
    write_file(target, "");
    ASSERT_EQ(symlink(target.c_str(), (directory + "/installer.lock").c_str()), 0);
    const InstanceGuard::Attempt attempt = InstanceGuard::acquire(directory + "/installer.lock");
    EXPECT_EQ(attempt.state, InstanceGuard::State::failed);
    EXPECT_FALSE(attempt.error.empty());
}
#endif

} // namespace
