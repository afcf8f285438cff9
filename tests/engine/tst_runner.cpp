// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// One way to run a flow: the runner alone (its reports, its end, one run at a time, cancel), the
// sequence tables, and an engine's run through them, seen through a recording reporter.

#include "engine_fixture.h"
#include "vesk/engine/run/runner.h"
#include "vesk/engine/run/sequence.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vesk;
using namespace vesk::test;
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// A run's reports reach the reporter on the GUI thread in the order they were made, only those
// the flow's pages have a place for, and then its end; a second start meanwhile starts nothing.
TEST(Runner, PassesOnTheFlowsReportsInOrderThenItsEnd)
{
    RunControl control;
    RecordingReporter reporter;
    VeskEngineRunner runner(EngineFlow::update,
                            {Report::status, Report::task_progress, Report::task_bar}, control,
                            &reporter);
    std::atomic<bool> go_on {false};
    ASSERT_TRUE(runner.start([&](RunEvents &events) {
        events.status("one");
        events.total_progress_changed();
        events.steps_announced(6);
        events.step_completed();
        control.set_progress(1, 2);
        events.task_progress_changed();
        events.statistics("1.0 / 2.0 MB - 1.0 MB/s");
        events.show_spinner();
        events.clear_task_bar();
        events.status("two");
        while (!go_on)
            std::this_thread::sleep_for(1ms);
        return RunResult::success("done");
    }));
    EXPECT_NE(runner.current_thread(), nullptr);
    EXPECT_FALSE(runner.start([](RunEvents &) { return RunResult::success({}); }));
    go_on = true;
    ASSERT_TRUE(process_events_until([&] { return !runner.current_thread(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(
        reporter.take(),
        (QStringList {"update.clear_task", "update.status one", "update.task 0",
                      "update.clear_task", "update.status two", "update.show_finish_page done"}));
    EXPECT_TRUE(reporter.announced_steps().empty());
    EXPECT_TRUE(reporter.calls_off_gui_thread().isEmpty());
}

// A cancelled run ends without a report, and the next run starts with no cancel request.
TEST(Runner, ACancelledRunReportsNoEndAndTheNextStartsAfresh)
{
    RunControl control;
    RecordingReporter reporter;
    VeskEngineRunner runner(EngineFlow::install, {Report::status}, control, &reporter);
    std::atomic<bool> running {false};
    ASSERT_TRUE(runner.start([&](RunEvents &) {
        running = true;
        while (!control.is_cancelled())
            std::this_thread::sleep_for(1ms);
        return RunResult::cancellation("stopped");
    }));
    while (!running)
        std::this_thread::yield();
    runner.cancel();
    EXPECT_EQ(runner.current_thread(), nullptr);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(reporter.take().isEmpty());
    EXPECT_TRUE(reporter.results().empty());

    std::atomic<bool> cancelled_at_start {true};
    ASSERT_TRUE(runner.start([&](RunEvents &) {
        cancelled_at_start = control.is_cancelled();
        return RunResult::failure("failed");
    }));
    ASSERT_TRUE(process_events_until([&] { return !runner.current_thread(); }));
    EXPECT_FALSE(cancelled_at_start);
    EXPECT_EQ(reporter.take(), QStringList {"install.show_error_page failed"});
}

// The rows of a table: their cues in order, only the rows whose condition holds, the overall
// bar's steps announced from the rows that will run, and the first failure ending them with its
// row's failure, status line first.
TEST(Sequence, RowsRunInOrderAndTheFirstFailureEndsThem)
{
    QTemporaryDir home;
    const auto configuration = configure("Linux", home.path(), {}, "https://localhost:1");
    RunControl control;
    struct Events : RunEvents
    {
        QStringList seen;
        void status(const QString &line) override { seen << "status " + line; }
        void steps_announced(int steps) override { seen << QString("steps %1").arg(steps); }
        void clear_task_bar() override { seen << "clear"; }
        void show_spinner() override { seen << "spinner"; }
    } events;
    RecordingSink sink;
    RecordingPlatform platform;
    ArchiveStore archives;
    const release::ReleaseIntegrity integrity;
    RunContext run {*configuration, TargetOs::Linux, platform, control, events,
                    sink,           archives,        integrity};
    using namespace sequence;
    QStringList steps_run;
    const auto step = [&steps_run](const QString &name, bool succeeds) {
        return [&steps_run, name, succeeds](RunContext &) -> Outcome<> {
            steps_run << name;
            return succeeds ? done() : Outcome<>(Failure {"failed " + name, "message"});
        };
    };
    const std::vector<Row> rows {
        {{show_spinner}},
        {{status("first"), clear_bar}, step("first", true), {}, 1},
        {{status("skipped")},
         step("skipped", true),
         {},
         5,
         [](const RunContext &) {
             return false;
         }},
        {{status("second")}, step("second", true), {}, 2},
        {{status("third")},
         step("third", false),
         [](const RunContext &, const Failure &failure) {
             return Failure {failure.status, failure.message + " of the row", "third"};
         },
         1},
        {{status("never")}, step("never", true), {}, 1},
    };
    const Outcome<> outcome = run_rows(run, rows);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.failure().message, "message of the row");
    EXPECT_EQ(steps_run, (QStringList {"first", "second", "third"}));
    EXPECT_EQ(events.seen,
              (QStringList {"spinner", "steps 5", "status first", "clear", "status second",
                            "status third", "status failed third"}));
    EXPECT_EQ(sink.lines(), QStringList {"[ERROR]: third"});
    EXPECT_EQ(ended_by(run, outcome.failure()).end, RunResult::End::failed);
    control.cancel();
    EXPECT_EQ(ended_by(run, outcome.failure()).end, RunResult::End::cancelled);
}

class EngineThread : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        root = fs::path(temp.path().toStdString());
        configure("Windows", temp.path(), {{"TEMP", temp.path() + "/Temp"}},
                  QString::fromStdString(server.base_url()));
        installer.set_target_os(TargetOs::Windows);
        installer.set_configuration(current_configuration());
        installer.set_platform(platform);
        installer.set_diagnostics(sink);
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
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    RecordingReporter reporter;
    Installer installer {current_configuration(), &reporter};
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
        auto engine = std::make_unique<Installer>(current_configuration(), &reporter);
        engine->set_target_os(TargetOs::Windows);
        engine->set_configuration(current_configuration());
        engine->set_platform(platform);
        engine->set_diagnostics(sink);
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
