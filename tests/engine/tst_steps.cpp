// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Steps on their own, over a run context of the test's making: stopping the product.

#include "engine_fixture.h"
#include "vesk/engine/steps/product.h"
#include "vesk/support/host_path.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace {

TEST(Product, StopCommandPerOperatingSystem)
{
    const struct
    {
        TargetOs os;
        QStringList command;
    } rows[] = {
        {TargetOs::Windows, {"taskkill", "/F", "/IM", "qilm.exe"}},
        {TargetOs::Darwin, {"pkill", "-f", "qilm"}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(steps::product_stop_command(row.os), row.command)
            << os_name(row.os).toStdString();
}

// macOS: by the product's image name.
TEST(Product, StoppingRunsTheStopCommandQuietlyAndPauses)
{
    // A stand-in pkill first on PATH: the real one would stop every "qilm" of this machine, also
    // the products that other test runs have just started.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const std::filesystem::path stand_in = host_path(bin.filePath("pkill"));
    std::ofstream(stand_in) << "#!/bin/sh\necho \"$@\" > \"$0.arguments\"\nexit 1\n";
    std::filesystem::permissions(stand_in, std::filesystem::perms::owner_all);
    ScopedEnvironment environment;
    environment.set("PATH", bin.path() + ":" + qgetenv("PATH"));

    const auto configuration = configure("Darwin", "/Users/tester", {}, "https://localhost:1");
    const std::unique_ptr<platform::Platform> platform = platform::create_host_platform();
    RunControl control;
    RecordingSink sink;
    ArchiveStore archives;
    const release::ReleaseIntegrity integrity;
    const RunContext run {*configuration, TargetOs::Darwin, *platform, control, no_run_events(),
                          sink,           archives,         integrity};
    QElapsedTimer timer;
    timer.start();
    steps::stop_product(run);
    const qint64 elapsed = timer.elapsed();

    EXPECT_GE(elapsed, 450);
    EXPECT_EQ(sink.text(), "");
    std::ifstream arguments(host_path(bin.filePath("pkill.arguments")));
    std::string line;
    std::getline(arguments, line);
    EXPECT_EQ(line, "-f qilm");
}

// Linux: only the processes of this installation's executable, whatever else is named qilm.
TEST(Product, OnLinuxOnlyThisInstallationsProgramIsStopped)
{
    const auto configuration = configure("Linux", "/home/tester", {}, "https://localhost:1");
    RecordingPlatform platform;
    RunControl control;
    RecordingSink sink;
    ArchiveStore archives;
    const release::ReleaseIntegrity integrity;
    RunContext run {*configuration, TargetOs::Linux, platform, control, no_run_events(),
                    sink,           archives,        integrity};
    run.layout.executable_path = "/home/tester/.local/opt/Quorvantis/Pictoriva/qilm";
    steps::stop_product(run);
    EXPECT_EQ(platform.stopped_programs,
              std::vector<std::string> {run.layout.executable_path.toStdString()});
    EXPECT_TRUE(platform.processes.empty());
    EXPECT_EQ(sink.text(), "");
}

} // namespace
