// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Renders every page of the window to PNG for review: home, licence (loaded and failed), install
// before, during and after a download, finish, error, and the update pages. The licence comes
// from a local HTTPS test server; the install page is driven with set texts and values, the
// update pages by a real update of an earlier installation in the sandbox.
//
//   render_pages <output directory>

#include "update_sandbox.h"
#include "vesk/config/config.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/ui/pages/install/error_page.h"
#include "vesk/ui/pages/install/install_page.h"
#include "vesk/ui/pages/install/license_page.h"
#include "vesk/ui/pages/install/page_manager.h"
#include "vesk/ui/pages/uninstall/page_manager.h"
#include "vesk/ui/pages/uninstall/uninstall_page.h"
#include "vesk/ui/pages/update/finish_page.h"
#include "vesk/ui/pages/update/page_manager.h"
#include "vesk/ui/pages/update/update_page.h"
#include "vesk/ui/window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontDatabase>
#include <QSignalSpy>

#include <cstdio>

using namespace vesk;
using test::part_of;

namespace {

void settle(int ms = 300)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool save(MainWindow &window, const QString &directory, const QString &name)
{
    settle();
    const QString file = directory + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool saved = window.grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    return saved;
}

bool wait_until(const std::function<bool()> &condition, int timeout_ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout_ms) {
            std::fprintf(stderr, "timed out waiting for a page\n");
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

bool wait_for_license(pages::install::LicensePage *page)
{
    QSignalSpy loaded(page, &pages::install::LicensePage::license_loaded_signal);
    return loaded.wait(15000);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_pages <output directory>\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    test::InstallSandbox sandbox(QStringLiteral(PICTORIVA_SOURCE_VESK_HOME));

    const int font_id = QFontDatabase::addApplicationFont(VeskFont::CUSTOM_FONT);
    if (font_id < 0) {
        std::fprintf(stderr, "cannot register %s\n", qPrintable(VeskFont::CUSTOM_FONT));
        return 1;
    }
    QFont font(QFontDatabase::applicationFontFamilies(font_id).value(0));
    font.setPointSize(11);
    QApplication::setFont(font);

    bool ok = true;
    {
        MainWindow window(nullptr);
        window.show();
        ok &= save(window, output, QStringLiteral("01-home"));

        window.navigate(WindowFlow::install);
        auto *manager = part_of<pages::install::InstallPageManager>(window);
        ok &= wait_for_license(manager->license_page);
        ok &= save(window, output, QStringLiteral("02-license-loaded"));

        manager->license_page->accept_button->click();
        ok &= save(window, output, QStringLiteral("04-install-before"));

        auto *page = manager->install_page;
        page->install_button->hide();
        page->browse_button->setEnabled(false);
        page->update_task_status(QStringLiteral("Downloading Pictoriva - 2.0.1"));
        page->update_statistics_status(QStringLiteral("21.4 / 48.0 MB - 8.3 MB/s"));
        page->show_spinner();
        page->update_task_progressbar(44);
        page->set_total_steps(6);
        page->increase_total_step_counter();
        page->update_total_progressbar(44);
        ok &= save(window, output, QStringLiteral("05-install-during"));

        page->hide_spinner();
        page->update_statistics_status(QStringLiteral("48.0 / 48.0 MB - 8.1 MB/s"));
        page->update_task_progressbar(100);
        page->update_total_progressbar(100);
        page->update_task_status(QStringLiteral("Installing Pictoriva - 2.0.1"));
        ok &= save(window, output, QStringLiteral("06-install-after-download"));

        manager->show_finish_page();
        ok &= save(window, output, QStringLiteral("07-finish"));

        manager->show_error_page(
            QStringLiteral("Unable to download the models, please check your internet "
                           "connection. If the problem persists, please try again later, it may "
                           "be a temporary issue on our end."));
        ok &= save(window, output, QStringLiteral("08-error"));
    }
    {
        sandbox.server.script(test::InstallSandbox::LICENSE, {test::Reply::status(404)});
        MainWindow window(nullptr);
        window.show();
        window.navigate(WindowFlow::install);
        ok &= wait_for_license(part_of<pages::install::InstallPageManager>(window)->license_page);
        ok &= save(window, output, QStringLiteral("03-license-failed"));
    }
    {
        // A real update of an earlier installation, its application download slowed so that the
        // running page can be caught.
        test::InstallSandbox update_sandbox(QStringLiteral(PICTORIVA_SOURCE_VESK_HOME), 8u << 20);
        update_sandbox.server.script(test::InstallSandbox::APPLICATION_ZIP,
                                     {test::Reply::throttled(std::chrono::milliseconds(20))});
        test::write_previous_installation("1.0.0", "m1", "b1");
        MainWindow window(nullptr);
        auto *manager = part_of<pages::update::UpdatePageManager>(window);
        manager->update_page->updater->set_platform(
            std::make_shared<test::RecordingHostPlatform>());
        window.show();
        window.navigate(WindowFlow::update);
        ok &= wait_until([&] {
            return manager->update_page->statistics_label->text().endsWith(QStringLiteral("MB/s"));
        });
        ok &= save(window, output, QStringLiteral("09-update-running"));
        ok &= wait_until([&] { return manager->current_widget() == manager->finish_page; });
        ok &= save(window, output, QStringLiteral("10-update-finish"));
        manager->show_finish_page(QStringLiteral("Pictoriva is already up-to-date!"));
        ok &= save(window, output, QStringLiteral("11-update-up-to-date"));
        manager->show_error_page(
            QStringLiteral("Unable to download Pictoriva Models, please check your internet "
                           "connection. If the problem persists, please try again later, it may "
                           "be a temporary issue on our end."));
        ok &= save(window, output, QStringLiteral("12-update-error"));
        window.navigate(WindowFlow::uninstall);
        auto *uninstall = part_of<pages::uninstall::UninstallPageManager>(window)->uninstall_page;
        ok &= save(window, output, QStringLiteral("13-uninstall-ready"));
        uninstall->set_status(QStringLiteral("Removing application components"));
        ok &= save(window, output, QStringLiteral("14-uninstall-running"));
        uninstall->set_status(QStringLiteral("Pictoriva uninstalled successfully."));
        uninstall->show_finish_button();
        ok &= save(window, output, QStringLiteral("15-uninstall-finished"));
    }
    return ok ? 0 : 1;
}
