// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// VeskLinker against the recording window, and the engine thread's start, exit and cancel.

#include "engine_fixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;
namespace fs = std::filesystem;

namespace {

// Each row makes one linker call and names the single journal line it must leave. The progress
// rows rely on the seven of eight set just below.
TEST(Linker, ForwardsEveryCallToThePageOfTheWindow)
{
    RecordingWindow recording;
    // The installer is built on the recording window's linker and is then handed to the install
    // page. Page calls that need progress read it from this installer.
    Installer installer(&recording.linker);
    recording.install_page.installer = &installer;
    // Seven of eight is 87.5 percent, truncated to 87, which is the figure the task progress row
    // expects.
    installer.set_progress(7, 8);
    VeskLinker &linker = recording.linker;

    // These compare addresses, so the linker must hand back the very installer the install page
    // holds and the window's own title bar.
    EXPECT_EQ(linker.installer(), &installer);
    EXPECT_EQ(linker.titlebar(), recording.window.titlebar);
    const struct
    {
        std::function<void()> call;
        QString line;
    } rows[] = {
        {[&] { linker.set_window_occupied_cursor(); },
         QString("window.setCursor %1").arg(int(Qt::BusyCursor))},
        {[&] { linker.set_window_arrow_cursor(); },
         QString("window.setCursor %1").arg(int(Qt::ArrowCursor))},
        {[&] { linker.show_install_page(); }, "window.show_install_page"},
        {[&] { linker.enable_home_page(); }, "home.setEnabled 1"},
        {[&] { linker.disable_home_page(); }, "home.setEnabled 0"},
        {[&] { linker.set_install_status_message("s"); }, "status s"},
        {[&] { linker.set_uninstall_status_message("u"); }, "uninstall.status u"},
        {[&] { linker.set_update_status_message("p"); }, "update.status p"},
        {[&] { linker.set_update_statistics_status("1 MB"); }, "update.statistics 1 MB"},
        {[&] { linker.update_install_task_progressbar(); }, "task 87"},
        {[&] { linker.set_install_statistics_status("2 MB"); }, "statistics 2 MB"},
        {[&] { linker.update_install_total_progressbar(); }, "total 87/6"},
        {[&] { linker.clear_install_task_progressbar(); }, "clear_task"},
        {[&] { linker.clear_install_total_progressbar(); }, "clear_total"},
        {[&] { linker.clear_update_progressbar(); }, "update.clear_bar"},
        {[&] { linker.show_install_finish_page(); }, "install.show_finish_page"},
        {[&] { linker.show_update_finish_page("done"); }, "update.show_finish_page done"},
        {[&] { linker.show_update_error_page("bad"); }, "update.show_error_page bad"},
        {[&] { linker.show_update_page_spinner(); }, "update.show_spinner"},
        {[&] { linker.hide_update_page_spinner(); }, "update.hide_spinner"},
        {[&] { linker.show_install_error_page("oops"); }, "install.show_error_page oops"},
        {[&] { linker.increase_install_total_step_counter(); }, "step"},
        {[&] { linker.show_install_page_spinner(); }, "show_spinner"},
        {[&] { linker.hide_install_page_spinner(); }, "hide_spinner"},
        {[&] { linker.show_finish_button_on_uninstall_page(); }, "uninstall.show_finish_button"},
    };
    // take() empties the journal, so each row sees only the lines of its own call. Comparing with
    // a one-element list fails a call that records nothing or records more than one line.
    for (const auto &row : rows) {
        row.call();
        EXPECT_EQ(Journal::get().take(), QStringList {row.line});
    }
}

// Fixture for runs of the real worker thread: a temporary root whose TEMP is its Temp folder, and
// a Windows configuration pointing at a local HTTPS server. The installer is wired to the
// recording platform and the recording window.
class EngineThread : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        root = fs::path(temp.path().toStdString());
        // The cancel test later looks for the partial archive beneath this TEMP directory.
        configure("Windows", temp.path(), {{"TEMP", temp.path() + "/Temp"}},
                  QString::fromStdString(server.base_url()));
        installer.set_os_name("Windows");
        installer.set_platform(platform);
        recording.install_page.installer = &installer;
    }

    QTemporaryDir temp;
    QTemporaryDir served;
    fs::path root;
    // Members are built in declaration order, so served must come before the server that serves
    // its path.
    HttpsTestServer server {served.path().toStdString()};
    std::shared_ptr<RecordingPlatform> platform = std::make_shared<RecordingPlatform>();
    RecordingWindow recording;
    // recording is declared first so that its linker exists when the installer is built from it.
    Installer installer {&recording.linker};
};

TEST_F(EngineThread, FirstStepFailureEndsWithOneErrorPageDeliveredOnTheGuiThread)
{
    // A 404 for the versions file makes the very first step of the run fail.
    server.script("/versions.yaml", {Reply::status(404)});
    installer.start_install_worker();
    // The worker runs asynchronously, so the thread is still reported right after the start call
    // returns.
    ASSERT_NE(installer.get_current_thread(), nullptr);
    // Polls events until the installer no longer reports a current thread, which here means the
    // run's end has been handled.
    ASSERT_TRUE(process_events_until([&] { return !installer.get_current_thread(); }));
    // Give any stray second signal the chance to arrive.
    QCoreApplication::processEvents();
    // Expected order: both bars cleared, the spinner shown, the fetch status, then the error
    // status and exactly one error page.
    const QStringList journal = Journal::get().take();
    EXPECT_EQ(
        journal,
        (QStringList {"clear_task", "clear_total", "show_spinner",
                      "status Fetching latest versions...", "status Error initializing installer.",
                      "install.show_error_page Error initializing installer."}));
    // The failure happened on the worker, yet every page call above must have come from the GUI
    // thread.
    EXPECT_TRUE(Journal::get().calls_off_gui_thread().isEmpty());
}

TEST_F(EngineThread, CancelStopsTheDownloadWithinOneChunkAndLeavesNoPageToShow)
{
    // Lists one version of each kind, so the run goes on to download application version 9 for
    // Windows.
    write_file(fs::path(served.path().toStdString()) / "versions.yaml",
               "WINDOWS: {APPLICATION: ['9'], MODEL: [m], BINARIES: [b]}\n");
    // 64 MiB of data. The size check at the end counts each chunk as 1048576 bytes.
    write_file(fs::path(served.path().toStdString()) / "application/9/Windows/qilm_9.zip",
               std::string(64 * 1048576, 'z'));
    // At most 32 MiB/s, however fast the machine: the cancel comes long before the end.
    server.script("/application/9/Windows/qilm_9.zip",
                  {Reply::throttled(std::chrono::milliseconds(2))});
    installer.start_install_worker();
    // Waits for the first statistics line, the sign that at least one chunk has been counted. The
    // take() inside the predicate also drops the lines seen while polling.
    ASSERT_TRUE(process_events_until([&] {
        return Journal::get().take().filter(QRegularExpression("^statistics ")).size() > 0;
    }));
    // The next check expects no current thread by the time cancel returns.
    installer.cancel_install_worker();
    EXPECT_EQ(installer.get_current_thread(), nullptr);
    // The first of the progress pair counts chunks. Fewer than 64 shows the download stopped
    // before its end.
    const int chunks_counted = installer.progress_pair().first;
    EXPECT_LT(chunks_counted, 64);

    // The run's own end (a failed download) is still queued: it must not show a page.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QStringList journal = Journal::get().take();
    EXPECT_TRUE(journal.filter("show_error_page").isEmpty()) << journal.join('\n').toStdString();
    EXPECT_TRUE(journal.filter("show_finish_page").isEmpty());
    // This is where the partial archive is expected to remain after the cancel.
    const fs::path partial = root / "Temp\\QuorvantisTemp\\qilm_9.zip";
    ASSERT_TRUE(fs::exists(partial));
    // The chunk in hand when the flag was seen was counted but not written, and none after it.
    EXPECT_EQ(fs::file_size(partial), static_cast<std::uintmax_t>(chunks_counted - 1) * 1048576);
}

} // namespace
