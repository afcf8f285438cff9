// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The engine thread's start, exit and cancel, seen through a recording reporter.

#include "engine_fixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;
namespace fs = std::filesystem;

namespace {

class EngineThread : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        root = fs::path(temp.path().toStdString());
        configure("Windows", temp.path(), {{"TEMP", temp.path() + "/Temp"}},
                  QString::fromStdString(server.base_url()));
        installer.set_os_name("Windows");
        installer.set_platform(platform);
        reporter.engine = &installer;
    }

    // A 64 MiB application archive sent at most 32 MiB/s, however fast the machine: a cancel
    // comes long before its end.
    void serve_slow_application()
    {
        write_file(fs::path(served.path().toStdString()) / "versions.yaml",
                   "WINDOWS: {APPLICATION: ['9'], MODEL: [m], BINARIES: [b]}\n");
        write_file(fs::path(served.path().toStdString()) / "application/9/Windows/qilm_9.zip",
                   std::string(64 * 1048576, 'z'));
        server.script("/application/9/Windows/qilm_9.zip",
                      {Reply::throttled(std::chrono::milliseconds(2))});
    }

    QTemporaryDir temp;
    QTemporaryDir served;
    fs::path root;
    HttpsTestServer server {served.path().toStdString()};
    std::shared_ptr<RecordingPlatform> platform = std::make_shared<RecordingPlatform>();
    RecordingReporter reporter;
    Installer installer {&reporter};
};

TEST_F(EngineThread, FirstStepFailureEndsWithOneErrorPageDeliveredOnTheGuiThread)
{
    server.script("/versions.yaml", {Reply::status(404)});
    installer.start_install_worker();
    ASSERT_NE(installer.get_current_thread(), nullptr);
    ASSERT_TRUE(process_events_until([&] { return !installer.get_current_thread(); }));
    // Give any stray second signal the chance to arrive.
    QCoreApplication::processEvents();
    const QStringList journal = reporter.take();
    EXPECT_EQ(
        journal,
        (QStringList {"clear_task", "clear_total", "show_spinner",
                      "status Fetching latest versions...", "status Error initializing installer.",
                      "install.show_error_page Error initializing installer."}));
    EXPECT_TRUE(reporter.calls_off_gui_thread().isEmpty());
}

TEST_F(EngineThread, CancelStopsTheDownloadKeepsWhatArrivedAndLeavesNoPageToShow)
{
    serve_slow_application();
    installer.start_install_worker();
    ASSERT_TRUE(process_events_until(
        [&] { return reporter.take().filter(QRegularExpression("^statistics ")).size() > 0; }));
    installer.cancel_install_worker();
    EXPECT_EQ(installer.get_current_thread(), nullptr);
    const int chunks_counted = installer.progress_pair().first;
    EXPECT_LT(chunks_counted, 64);

    // The run's own end (a failed download) is still queued: it must not show a page.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QStringList journal = reporter.take();
    EXPECT_TRUE(journal.filter("show_error_page").isEmpty()) << journal.join('\n').toStdString();
    EXPECT_TRUE(journal.filter("show_finish_page").isEmpty());
    const fs::path partial = root / "Temp\\QuorvantisTemp\\qilm_9.zip";
    ASSERT_TRUE(fs::exists(partial));
    // Every chunk counted was written (the last one may be the part of a chunk that had arrived
    // when the cancel came), and whatever had arrived behind it.
    const std::string kept = read_file(partial);
    EXPECT_GT(kept.size(), static_cast<std::size_t>(chunks_counted - 1) * 1048576);
    EXPECT_LT(kept.size(), 64u * 1048576);
    EXPECT_EQ(kept.find_first_not_of('z'), std::string::npos);
}

TEST_F(EngineThread, ARunAfterACancelledOneStartsWithTheFlagCleared)
{
    serve_slow_application();
    installer.start_install_worker();
    ASSERT_TRUE(process_events_until(
        [&] { return reporter.take().filter(QRegularExpression("^statistics ")).size() > 0; }));
    installer.cancel_install_worker();
    QCoreApplication::processEvents();
    reporter.take();

    // A flag left set would stop the next download at its first chunk, on the error page.
    serve_slow_application();
    installer.start_install_worker();
    QStringList seen;
    ASSERT_TRUE(process_events_until([&] {
        seen << reporter.take();
        return seen.filter(QRegularExpression("^statistics ")).size() >= 3
            || !installer.get_current_thread();
    }));
    EXPECT_GE(seen.filter(QRegularExpression("^statistics ")).size(), 3)
        << seen.join('\n').toStdString();
    EXPECT_TRUE(seen.filter("show_error_page").isEmpty());
    installer.cancel_install_worker();
}

TEST_F(EngineThread, AnEngineDestroyedMidRunEndsTheRunBeforeAnyPartOfItGoes)
{
    // The window closed just after a run began, or during a download: the engine goes while
    // its thread is in the run or not yet in it. The thread calls into the concrete engine, so
    // that must still be whole until the run has ended (the sanitizer tree reports a call into a
    // half-destroyed engine). Destroyed at once, the thread is usually not yet in the run.
    serve_slow_application();
    for (const bool during_download : {false, false, false, false, false, false, false, true}) {
        auto engine = std::make_unique<Installer>(&reporter);
        engine->set_os_name("Windows");
        engine->set_platform(platform);
        reporter.engine = engine.get();
        engine->start_install_worker();
        if (during_download) {
            ASSERT_TRUE(process_events_until([&] {
                return reporter.take().filter(QRegularExpression("^statistics ")).size() > 0;
            }));
        }
        reporter.engine = nullptr;
        engine.reset();
        QCoreApplication::processEvents();
        EXPECT_TRUE(
            reporter.take().filter(QRegularExpression("show_(error|finish)_page")).isEmpty());
    }
    const fs::path partial = root / "Temp\\QuorvantisTemp\\qilm_9.zip";
    ASSERT_TRUE(fs::exists(partial));
    EXPECT_LT(fs::file_size(partial), std::uintmax_t {64} * 1048576);
}

} // namespace
