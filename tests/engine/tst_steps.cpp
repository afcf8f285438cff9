// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Steps on their own, over a run context of the test's making: stopping the product, and what
// an archive's new files replace.

#include "engine_fixture.h"
#include "vesk/engine/steps/components.h"
#include "vesk/engine/steps/product.h"
#include "vesk/support/host_path.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;
namespace fs = std::filesystem;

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

// In the install directory (shared with the publisher's other products and the user's files)
// only the application's folder goes as a whole; beside it, the files the archive names and the
// recorded files still in place, never a folder. Elsewhere the archive's top-level entries go.
TEST(Replacement, TheInstallDirectoryIsReplacedFileByFileOutsideTheApplicationsFolder)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const fs::path root = temp.path().toStdString();
    const auto configuration = configure("Linux", temp.path(), {}, "https://localhost:1");
    RecordingPlatform platform;
    RunControl control;
    RecordingSink sink;
    ArchiveStore archives;
    const release::ReleaseIntegrity integrity;
    RunContext run {*configuration, TargetOs::Linux, platform, control, no_run_events(),
                    sink,           archives,        integrity};
    const fs::path install_dir = root / "Quorvantis";
    const fs::path components = root / "components";
    run.layout.install_dir = QString::fromStdString(install_dir.string());
    run.layout.executable_dir = QString::fromStdString((install_dir / "Pictoriva").string());
    run.layout.component_dir = QString::fromStdString(components.string());
    run.layout.models_dir = QString::fromStdString((components / "models").string());
    for (const char *path : {"Pictoriva/qilm", "Pictoriva-readme.txt", "Common/other.dll",
                             "Common/pictoriva-1.0.0.dll", "notes.txt"})
        write_file(install_dir / path, path);
    write_file(components / "models/a.bin", "a");
    write_file(components / "user.txt", "the user's");
    run.recorded_files[Component::application]
        = {{"Common/pictoriva-1.0.0.dll",
            {std::string("Common/pictoriva-1.0.0.dll").size(),
             file_stamp(install_dir / "Common/pictoriva-1.0.0.dll")->mtime, std::string(64, '0')}}};

    const steps::ExtractRule application {.destination = &InstalledLayout::install_dir,
                                          .replaced = &InstalledLayout::executable_dir,
                                          .shared_destination = true};
    const steps::ExtractRule models {.destination = &InstalledLayout::component_dir,
                                     .replaced = &InstalledLayout::models_dir};
    const struct
    {
        const char *label;
        const steps::ExtractRule &rule;
        Component component;
        std::vector<MemberPath> members;
        std::vector<fs::path> previous;
        std::vector<std::string> placed;
        bool beyond_replaced;
    } rows[] = {
        {"the application's folder alone",
         application,
         Component::application,
         {{"Pictoriva", true}, {"Pictoriva/qilm", false}, {"Pictoriva/vesk/icon.png", false}},
         {install_dir / "Pictoriva", install_dir / "Common/pictoriva-1.0.0.dll"},
         {"Pictoriva"},
         false},
        {"files beside the application's folder",
         application,
         Component::application,
         {{"Pictoriva/qilm", false},
          {"Common", true},
          {"Common/pictoriva.dll", false},
          {"Pictoriva-readme.txt", false}},
         {install_dir / "Pictoriva", install_dir / "Pictoriva-readme.txt",
          install_dir / "Common/pictoriva-1.0.0.dll"},
         {"Pictoriva", "Common/pictoriva.dll", "Pictoriva-readme.txt"},
         true},
        {"models: the models folder and the top-level entries",
         models,
         Component::models,
         {{"models/a.bin", false}, {"user.txt", false}, {"extra/b.bin", false}},
         {components / "models", components / "user.txt"},
         {"models", "user.txt", "extra"},
         false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        const steps::Replacement replacement
            = steps::replacement_of(run, row.component, row.rule, row.members);
        EXPECT_EQ(replacement.replaced, row.previous.front());
        EXPECT_EQ(replacement.previous, row.previous);
        EXPECT_EQ(replacement.placed, row.placed);
        EXPECT_EQ(replacement.beyond_replaced, row.beyond_replaced);
    }
}

} // namespace
