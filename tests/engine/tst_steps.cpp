// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Steps on their own, over a run context of the test's making: stopping the product, the checks
// of the disks before anything is fetched, and what an archive's new files replace.

#include "engine_fixture.h"
#include "vesk/engine/steps/components.h"
#include "vesk/engine/steps/disk.h"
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

// Linux stops and waits for the processes of this installation's executable, whatever else is
// named qilm; Windows stops by the image name and waits for this installation's processes. What
// came of them is reported: a product still running past the bound is a warning and the update
// goes on; one that could not be stopped is an error line; on Windows, a wait that could not be
// made falls back to the pause, with a warning.
TEST(Product, StoppingWaitsForThisInstallationsProgramAndReportsWhatCameOfIt)
{
    auto failed = [](const char *text) {
        platform::ProgramExit exit;
        exit.outcome = platform::Result::failure(text);
        return exit;
    };
    auto counted = [](std::size_t ended, std::size_t still_running) {
        platform::ProgramExit exit;
        exit.ended = ended;
        exit.still_running = still_running;
        return exit;
    };
    const QString linux_executable = "/home/tester/.local/opt/Quorvantis/Pictoriva/qilm";
    const QString windows_executable = "C:\\Program Files\\Quorvantis\\Pictoriva\\qilm.exe";
    const struct
    {
        TargetOs os;
        platform::ProgramExit exit;
        std::string diagnostics;
    } rows[] = {
        {TargetOs::Linux, counted(0, 0), ""},
        {TargetOs::Linux, counted(2, 0), ""},
        {TargetOs::Linux, counted(1, 1),
         "[WARNING]: 1 process(es) of " + linux_executable.toStdString()
             + " still running 5 s after being told to stop; going on\n"},
        {TargetOs::Linux, failed("Operation not permitted"),
         "[ERROR]: Error killing main app: Operation not permitted\n"},
        {TargetOs::Windows, counted(1, 0), ""},
        {TargetOs::Windows, counted(0, 2),
         "[WARNING]: 2 process(es) of " + windows_executable.toStdString()
             + " still running 5 s after being told to stop; going on\n"},
        {TargetOs::Windows, failed("Access is denied."),
         "[WARNING]: Cannot wait for the stopped application: Access is denied.\n"},
    };
    for (const auto &row : rows) {
        const bool on_linux = row.os == TargetOs::Linux;
        SCOPED_TRACE(os_name(row.os).toStdString() + ": " + row.diagnostics);
        const auto configuration
            = configure(os_name(row.os), on_linux ? "/home/tester" : "C:\\Users\\tester", {},
                        "https://localhost:1");
        RecordingPlatform platform;
        platform.program_exit = row.exit;
        RunControl control;
        RecordingSink sink;
        ArchiveStore archives;
        const release::ReleaseIntegrity integrity;
        RunContext run {*configuration,  row.os, platform, control,
                        no_run_events(), sink,   archives, integrity};
        run.layout.executable_path = on_linux ? linux_executable : windows_executable;
        steps::stop_product(run);

        const std::vector<std::string> executable {run.layout.executable_path.toStdString()};
        EXPECT_EQ(sink.text(), row.diagnostics);
        if (on_linux) {
            EXPECT_EQ(platform.stopped_programs, executable);
            EXPECT_TRUE(platform.awaited_programs.empty());
            EXPECT_TRUE(platform.processes.empty());
        } else {
            EXPECT_TRUE(platform.stopped_programs.empty());
            EXPECT_EQ(
                platform.processes,
                (std::vector<std::vector<std::string>> {{"taskkill", "/F", "/IM", "qilm.exe"}}));
            EXPECT_EQ(platform.awaited_programs, executable);
        }
    }
}

constexpr std::uint64_t MiB = 1048576;

// A Windows run whose folders lie on the disks of the test's choosing: the download folder on
// one, the install directory and the ProgramData folders on another, or all on one.
class DiskRun
{
public:
    explicit DiskRun(QString download_folder = "D:\\Users\\tester\\Temp\\QuorvantisTemp")
    {
        run.versions = {QStringLiteral("2.0.1"), QStringLiteral("m2"), QStringLiteral("b3")};
        run.layout.user_temp_dir = download_folder;
        run.layout.install_dir = "C:\\Program Files\\Quorvantis";
        run.layout.component_dir = "C:\\ProgramData\\Quorvantis\\Pictoriva\\components";
        run.layout.binaries_dir = "C:\\ProgramData\\Quorvantis\\Pictoriva\\binaries";
        platform.volume_finder
            = [this](const std::string &path) -> std::optional<platform::Volume> {
            for (const auto &[prefix, volume] : disks) {
                if (path.starts_with(prefix))
                    return volume;
            }
            return std::nullopt;
        };
    }

    // The disk of every path that starts with `prefix`.
    void disk(const std::string &prefix, const std::string &name, std::uint64_t available)
    {
        disks.emplace_back(prefix, platform::Volume {name, "volume " + name, available});
    }
    void record(Component component, std::uint64_t archive,
                std::optional<std::uint64_t> uncompressed)
    {
        integrity
            .archives[archive_relative_path(component, *component_version(run.versions, component),
                                            TargetOs::Windows)
                          .toStdString()]
            = {archive, std::string(64, 'a'), std::nullopt, uncompressed};
    }
    // The release of these tests: archives of 100, 500 and 10 MiB that extract to 300, 600 and
    // 20 MiB.
    void record_release()
    {
        record(Component::application, 100 * MiB, 300 * MiB);
        record(Component::models, 500 * MiB, 600 * MiB);
        record(Component::binaries, 10 * MiB, 20 * MiB);
    }

    static std::vector<steps::PlannedComponent> installation()
    {
        return {{Component::application, &InstalledLayout::install_dir},
                {Component::models, &InstalledLayout::component_dir},
                {Component::binaries, &InstalledLayout::binaries_dir}};
    }

    std::shared_ptr<const Configuration> configuration
        = configure("Windows", "/home/tester", {}, "https://localhost:1");
    RecordingPlatform platform;
    RunControl control;
    RecordingSink sink;
    ArchiveStore archives;
    release::ReleaseIntegrity integrity;
    RunContext run {*configuration, TargetOs::Windows, platform, control, no_run_events(),
                    sink,           archives,          integrity};
    std::vector<std::pair<std::string, platform::Volume>> disks;
};

// What each disk needs at the fullest point of a run: an archive in the download folder until
// its extraction is done, every extraction that stays, and only once for a disk that holds
// both.
TEST(DiskSpace, EachDiskNeedsWhatTheRunHasOnItAtItsFullest)
{
    QTemporaryDir downloads;
    const struct
    {
        const char *label;
        std::function<void(DiskRun &)> arrange;
        steps::DownloadOrder order;
        std::map<std::string, std::uint64_t> needed; // by disk
        QStringList uncounted;
    } rows[] = {
        {"all on one disk: the models archive and both extractions at once",
         [](DiskRun &r) { r.disk("", "C:", 0); },
         steps::DownloadOrder::each_before_its_extraction,
         {{"C:", (300 + 500 + 600) * MiB}},
         {}},
        {"downloads on another disk: the largest archive there, every extraction here",
         [](DiskRun &r) {
             r.disk("D:", "D:", 0);
             r.disk("C:", "C:", 0);
         },
         steps::DownloadOrder::each_before_its_extraction,
         {{"D:", 500 * MiB}, {"C:", (300 + 600 + 20) * MiB}},
         {}},
        {"macOS: every archive before the first extraction",
         [](DiskRun &r) { r.disk("", "/", 0); },
         steps::DownloadOrder::all_before_extracting,
         {{"/", (100 + 500 + 10 + 300 + 600 + 20) * MiB}},
         {}},
        {"a part of the models archive kept by an earlier run",
         [&downloads](DiskRun &r) {
             r.run.layout.user_temp_dir = downloads.path();
             std::ofstream(host_path(r.run.archive_path(Component::models)), std::ios::binary)
                 << std::string(3 * MiB, 'k');
             r.disk(downloads.path().toStdString(), "/tmp", 0);
             r.disk("C:", "C:", 0);
         },
         steps::DownloadOrder::each_before_its_extraction,
         {{"/tmp", 497 * MiB}, {"C:", (300 + 600 + 20) * MiB}},
         {}},
        {"a record without the uncompressed size: its download alone",
         [](DiskRun &r) {
             r.disk("", "C:", 0);
             r.record(Component::models, 500 * MiB, std::nullopt);
         },
         steps::DownloadOrder::each_before_its_extraction,
         {{"C:", (300 + 500) * MiB}},
         {"models_m2.zip"}},
        {"no record at all: nothing counted for that archive",
         [](DiskRun &r) {
             r.disk("", "C:", 0);
             r.integrity.archives.erase("binaries/b3/Windows/binaries_b3.zip");
         },
         steps::DownloadOrder::each_before_its_extraction,
         {{"C:", (300 + 500 + 600) * MiB}},
         {"binaries_b3.zip"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        DiskRun disk_run;
        disk_run.record_release();
        row.arrange(disk_run);
        const steps::SpacePlan plan
            = steps::plan_space(disk_run.run, DiskRun::installation(), row.order);
        std::map<std::string, std::uint64_t> needed;
        for (const steps::VolumeNeed &need : plan.volumes)
            needed[need.volume.name] = need.needed;
        EXPECT_EQ(needed, row.needed);
        EXPECT_EQ(plan.uncounted, row.uncounted);
        EXPECT_TRUE(plan.unmeasured.isEmpty());
    }
}

// The refusal gives the figures the user needs: what to free on which disk. The margin (16 MiB
// and 1/50 of the need) is part of what is needed.
TEST(DiskSpace, TooLittleFreeSpaceIsRefusedWithTheFiguresOfEachDisk)
{
    const std::uint64_t c_needs
        = (300 + 600 + 20) * MiB + steps::space_margin((300 + 600 + 20) * MiB);
    const std::uint64_t d_needs = 500 * MiB + steps::space_margin(500 * MiB);
    EXPECT_EQ(steps::space_margin(500 * MiB), 26 * MiB);
    const struct
    {
        const char *label;
        std::uint64_t c_free, d_free;
        QString message; // empty: the run goes on
    } rows[] = {
        {"room on both, to the byte", c_needs, d_needs, {}},
        {"one byte short on C:", c_needs - 1, d_needs,
         "Not enough disk space: needs 955 MB on C:, 954 MB free. Free some space and try "
         "again."},
        {"short on both", 180 * MiB, 12 * MiB + 512 * 1024,
         "Not enough disk space: needs 526 MB on D:, 12 MB free; needs 955 MB on C:, 180 MB "
         "free. Free some space and try again."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        DiskRun disk_run;
        disk_run.record_release();
        disk_run.disk("D:", "D:", row.d_free);
        disk_run.disk("C:", "C:", row.c_free);
        const Outcome<> checked
            = steps::check_free_space(disk_run.run, DiskRun::installation(),
                                      steps::DownloadOrder::each_before_its_extraction);
        if (row.message.isEmpty()) {
            EXPECT_TRUE(checked) << checked.failure().message.toStdString();
            continue;
        }
        ASSERT_FALSE(checked);
        EXPECT_TRUE(checked.failure().disk_full);
        EXPECT_EQ(checked.failure().status, "Not enough disk space.");
        EXPECT_EQ(checked.failure().message, row.message);
    }
}

// A Linux run's context over a root folder, with recording fakes, for steps called directly.
struct LinuxSteps
{
    explicit LinuxSteps(const QString &root)
        : configuration(configure("Linux", root, {}, "https://localhost:1"))
    { }

    std::shared_ptr<const Configuration> configuration;
    RecordingPlatform platform;
    RunControl control;
    RecordingSink sink;
    ArchiveStore archives;
    const release::ReleaseIntegrity integrity;
    RunContext run {*configuration, TargetOs::Linux, platform, control, no_run_events(),
                    sink,           archives,        integrity};
};

// A folder that cannot take a file is refused before anything is fetched, named as the layout
// names it; one that does not exist yet is tried at the nearest folder above it.
TEST(DiskSpace, AFolderThatCannotBeWrittenIsRefused)
{
    QTemporaryDir root;
    LinuxSteps steps_run(root.path());
    RunContext &run = steps_run.run;
    const RecordingSink &sink = steps_run.sink;
    run.layout.install_dir = root.filePath("not/yet/there");
    run.layout.user_temp_dir = root.path();
    EXPECT_TRUE(steps::check_writable(
        run, {&InstalledLayout::install_dir, &InstalledLayout::user_temp_dir}));
    EXPECT_TRUE(std::filesystem::is_empty(host_path(root.path()))) << "the probe stayed";

    // A file where a folder of the path should be.
    std::ofstream(host_path(root.filePath("file"))) << "x";
    run.layout.install_dir = root.filePath("file/Quorvantis");
    const Outcome<> checked = steps::check_writable(
        run, {&InstalledLayout::user_temp_dir, &InstalledLayout::install_dir});
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.failure().message,
              "the folder " + root.filePath("file/Quorvantis")
                  + " cannot be written (Not a directory)");
    EXPECT_NE(sink.text().find("[ERROR]: Cannot write to "
                               + root.filePath("file/Quorvantis").toStdString()),
              std::string::npos);
}

// In the install directory (shared with the publisher's other products and the user's files)
// only the application's folder goes as a whole; beside it, the files the archive names and the
// recorded files still in place, never a folder. Elsewhere the archive's top-level entries go.
TEST(Replacement, TheInstallDirectoryIsReplacedFileByFileOutsideTheApplicationsFolder)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const fs::path root = temp.path().toStdString();
    LinuxSteps steps_run(temp.path());
    RunContext &run = steps_run.run;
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
