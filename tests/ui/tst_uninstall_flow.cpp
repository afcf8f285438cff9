// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The uninstall page driven through the real window, offscreen, against an installation made
// in a sandboxed home: its three states, the status panel, a run that fails, a second press
// during a run and Cancel during a run.

#include "install_sandbox.h"
#include "support/undeletable.h"
#include "vesk/config/config.h"
#include "vesk/engine/flows/uninstaller.h"
#include "vesk/engine/run/runner.h"
#include "vesk/ui/pages/uninstall/page_manager.h"
#include "vesk/ui/pages/uninstall/uninstall_page.h"
#include "vesk/ui/window/linker.h"
#include "vesk/ui/window/main_window.h"

#include <QApplication>
#include <QtTest>

#include <filesystem>

using namespace vesk;
using pages::uninstall::UninstallPage;
using test::part_of;
namespace fs = std::filesystem;

namespace {

// Converts through toStdString, that is, through the path's UTF-8 bytes.
fs::path host(const QString &path)
{
    return fs::path(path.toStdString());
}

// Looks a button up on the page by its object name; the helpers below do the same for the panel
// and for labels.
ActionButton *button(UninstallPage *page, const char *name)
{
    return test::widget_of<ActionButton>(page, name);
}

// The page's status line, in its panel.
QString panel_text(UninstallPage *page)
{
    return test::widget_of<VeskTextPanel>(page, "progress_panel")->text();
}

QString label_text(UninstallPage *page, const char *name)
{
    return test::widget_of<VeskLabel>(page, name)->text();
}

// The window opened on the uninstall flow, as the command-line word opens it.
struct Flow
{
    // The window is shown before the flow is chosen. The isVisible checks in ready() and
    // finished() are false for any widget whose window is hidden.
    Flow()
    {
        window.show();
        window.navigate(WindowFlow::uninstall);
    }

    // The state before any run: Cancel and Uninstall shown, Finish hidden, and the panel on its
    // opening line.
    bool ready() const
    {
        return page->isVisible() && button(page, "cancel_button")->isVisible()
            && button(page, "uninstall_button")->isVisible()
            && !button(page, "finished_button")->isVisible()
            && panel_text(page) == QStringLiteral("Ready to uninstall Pictoriva.");
    }
    // Besides the button swap, the uninstaller must hold no engine thread any more, so the run has
    // really ended.
    bool finished() const
    {
        return button(page, "finished_button")->isVisible()
            && !button(page, "cancel_button")->isVisible()
            && !button(page, "uninstall_button")->isVisible()
            && !page->uninstaller()->get_current_thread();
    }

    // The window is declared before page, so it is built first; page's initializer reads it.
    MainWindow window {nullptr, current_configuration()};
    UninstallPage *page = part_of<pages::uninstall::UninstallPageManager>(window)->uninstall_page();
};

} // namespace

class TestUninstallFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        sandbox
            = std::make_unique<test::InstallSandbox>(QStringLiteral(PICTORIVA_SOURCE_VESK_HOME));
    }

    // What an installation leaves, made anew for every test.
    void init()
    {
        // init runs before every test function. The whole home is cleared, so files left by an
        // earlier test, removed or not, start over from the same state.
        const fs::path home = host(sandbox->path(QStringLiteral("home")));
        fs::remove_all(home);
        // Kept in the member so that each test checks the same folder the configuration names.
        install_dir = host(test::paths().default_install_dir);
        test::write_file(install_dir / "Pictoriva/qilm", "#!/bin/sh\n");
        test::write_file(host(test::paths().component_dir) / "models/model.bin", "weights");
        test::write_file(host(test::paths().binaries_dir) / "installer", "#!/bin/sh\n");
        test::write_file(home / ".local/share/applications/Pictoriva.desktop", "[Desktop Entry]\n");
        test::write_file(home / "Desktop/Pictoriva.desktop", "[Desktop Entry]\n");
        // The configuration's install_directory is install_dir, the folder whose removal the tests
        // check.
        test::write_file(host(test::paths().user_data_dir) / "configuration.json",
                         "{\"application_version\": \"2.0.1\", \"model_version\": \"m2\", "
                         "\"binaries_version\": \"b3\", \"install_directory\": \""
                             + install_dir.string() + "\"}");
    }

    void ready_then_running_then_finished_with_the_last_line()
    {
        Flow flow;
        UninstallPage *page = flow.page;
        QVERIFY(flow.ready());
        QCOMPARE(label_text(page, "uninstall_label"),
                 QStringLiteral("The universe will bring us back together"));
        QCOMPARE(label_text(page, "status_label"), QStringLiteral("Status:"));
        QCOMPARE(button(page, "uninstall_button")->text().trimmed(), QStringLiteral("Uninstall"));
        QCOMPARE(button(page, "cancel_button")->text().trimmed(), QStringLiteral("Cancel"));
        QCOMPARE(button(page, "finished_button")->text().trimmed(), QStringLiteral("Finish"));

        // A file of the components that cannot go keeps the run busy while the deletion
        // retries, then ends it with its error line.
        const fs::path held = host(test::paths().component_dir) / "models/model.bin";
        // The held file makes deleting the components folder fail until release() is called. This
        // keeps the run busy long enough for the checks made while it is running.
        test::UndeletableFile undeletable(held);
        button(page, "uninstall_button")->click();
        // The thread is read right after the click, so the click must already have started the
        // run.
        const VeskEngineThread *thread = page->uninstaller()->get_current_thread();
        QVERIFY(thread);
        QTRY_COMPARE_WITH_TIMEOUT(panel_text(page),
                                  QStringLiteral("Removing application components"), 5000);
        // Running: the same buttons, and a second press starts nothing.
        QVERIFY(button(page, "cancel_button")->isVisible()
                && button(page, "uninstall_button")->isVisible());
        QVERIFY(!button(page, "finished_button")->isVisible());
        button(page, "uninstall_button")->click();
        // The pointer is unchanged after the second press, so no second thread replaced the first.
        QCOMPARE(page->uninstaller()->get_current_thread(), thread);
        QCOMPARE(label_text(page, "status_label"), QStringLiteral("Status:"));

        QTRY_VERIFY_WITH_TIMEOUT(flow.finished(), 30000);
        // The last line names the components folder by its full path and ends with a full stop.
        QCOMPARE(panel_text(page), "Error Deleting " + test::paths().component_dir + ".");
        QCOMPARE(label_text(page, "status_label"), QStringLiteral("Status:"));
        // The application folder is already gone when the components step fails: the run deletes
        // it before the components.
        QVERIFY(!fs::exists(install_dir / "Pictoriva"));
        // Releasing the hold lets the next init clear the home.
        undeletable.release();
        // exec_until_exit runs the event loop until the application exits; Finish must end it with
        // status 0.
        QCOMPARE(test::exec_until_exit([page] { button(page, "finished_button")->click(); }), 0);
    }

    void successful_and_failed_runs_end_alike_data()
    {
        // A path relative to the home, deleted before the window opens; an empty string deletes
        // nothing.
        QTest::addColumn<QString>("missing"); // below the sandbox's home, before the run
        QTest::addColumn<QString>("last_line");
        QTest::addColumn<bool>("removed");
        QTest::newRow("installed")
            << QString() << QStringLiteral("Pictoriva uninstalled successfully.") << true;
        // Without its configuration file, the run stops at reading it, and both folders stay.
        QTest::newRow("no configuration file")
            << QStringLiteral(".config/Quorvantis/Pictoriva/configuration.json")
            << QStringLiteral("Error reading application configuration.") << false;
        // Without the product executable, the installation counts as absent, and nothing is
        // removed.
        QTest::newRow("no product executable")
            << QStringLiteral(".local/opt/Quorvantis/Pictoriva/qilm")
            << QStringLiteral("Pictoriva is not installed.") << false;
    }
    void successful_and_failed_runs_end_alike()
    {
        QFETCH(QString, missing);
        QFETCH(QString, last_line);
        QFETCH(bool, removed);
        if (!missing.isEmpty())
            QVERIFY(fs::remove(host(sandbox->path(QStringLiteral("home"))) / host(missing)));
        Flow flow;
        button(flow.page, "uninstall_button")->click();
        QTRY_VERIFY_WITH_TIMEOUT(flow.finished(), 20000);
        QCOMPARE(panel_text(flow.page), last_line);
        QCOMPARE(label_text(flow.page, "status_label"), QStringLiteral("Status:"));
        // When removed is true, both the application folder and the components folder must be
        // gone; otherwise both must remain.
        QCOMPARE(fs::exists(install_dir / "Pictoriva"), !removed);
        QCOMPARE(fs::exists(host(test::paths().component_dir)), !removed);
        // The installer in the binaries folder survives every row, successful or not.
        QVERIFY(fs::exists(host(test::paths().binaries_dir) / "installer"));
        QCOMPARE(test::exec_until_exit([&flow] { button(flow.page, "finished_button")->click(); }),
                 0);
    }

    void cancel_before_a_run_removes_nothing()
    {
        Flow flow;
        QVERIFY(flow.ready());
        // A timeout of 2000 ms: Cancel with no run must end the application promptly.
        QCOMPARE(
            test::exec_until_exit([&flow] { button(flow.page, "cancel_button")->click(); }, 2000),
            0);
        QVERIFY(fs::exists(install_dir / "Pictoriva/qilm"));
        QVERIFY(fs::exists(host(test::paths().component_dir) / "models/model.bin"));
    }

    // The steps have no point at which to stop: Cancel lets the run end before the
    // application does, so nothing is left half-deleted by a dying thread.
    void cancel_during_a_run_waits_for_the_engine_thread()
    {
        Flow flow;
        UninstallPage *page = flow.page;
        const fs::path held = install_dir / "Pictoriva/qilm";
        // Holding the executable keeps the run on the application folder while the deletion
        // retries.
        test::UndeletableFile undeletable(held);
        button(page, "uninstall_button")->click();
        // QPointer turns null once the thread object is deleted, so the check in the lambda never
        // reads a freed thread.
        const QPointer<VeskEngineThread> thread = page->uninstaller()->get_current_thread();
        QVERIFY(thread);
        QTRY_COMPARE_WITH_TIMEOUT(panel_text(page), QStringLiteral("Uninstalling Pictoriva"), 5000);
        // Starts true, so the test also fails if the lambda never runs.
        bool running_when_cancel_returned = true;
        const int status = test::exec_until_exit(
            [&] {
                button(page, "cancel_button")->click();
                // The thread object goes only once the loop runs again.
                running_when_cancel_returned = thread && thread->isRunning();
            },
            30000);
        QCOMPARE(status, 0);
        // False here means the click returned only after the engine thread had stopped running.
        QVERIFY(!running_when_cancel_returned);
        QVERIFY(!page->uninstaller()->get_current_thread());
        undeletable.release();
        // The run ended at the application folder, as its own failure row says.
        QVERIFY(fs::exists(held));
        // The run never reached the components, so the model file is still there.
        QVERIFY(fs::exists(host(test::paths().component_dir) / "models/model.bin"));
    }

private:
    std::unique_ptr<test::InstallSandbox> sandbox;
    fs::path install_dir;
};

QTEST_MAIN(TestUninstallFlow)
#include "tst_uninstall_flow.moc"
