// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Shows every page of the window in turn: home, licence (loaded and failed), install before,
// during and after a download, finish, error, the update pages and the uninstall page. The
// licence comes from a local HTTPS test server; the install page is driven with set texts and
// values as the linker drives it, the update pages by a real update of an earlier installation
// in the sandbox. Texts follow the user's language (LANGUAGE, LC_ALL, ...) like the installer's.
//
//   render_pages <output directory> [options]   a PNG of each page
//     --step                 after each page, print "page <name>" and wait for a line on
//                            standard input (the accessibility test reads the tree meanwhile)
//     --check-clipping       fail when a text does not fit its widget or the window
//     --check-screen         fail when the window, frame included, reaches beyond the screen's
//                            available area, or a button cannot be brought inside it (scrolled
//                            to, where the page scrolls); prints "scrolls <page>" for a page
//                            that needs more room than the window gives it
//     --translation <qm>     load this compiled translation (the pseudo-translation)
//     --unnamed-control      put a button without a name on the home page (proves the
//                            accessibility checks can fail)
//     --squeezed-button      make the home page's Install button too narrow for its text
//                            (proves the clipping check can fail)
//     --designed-size        keep the first window at its designed size on any screen (proves
//                            the screen check can fail)
//   render_pages --keyboard-install
//       the window on its home page, nothing else: a keyboard drives the install from outside;
//       on exit prints "installed yes|no" and ends with the window's status

#include "update_sandbox.h"
#include "vesk/config/config.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/ui/kit/buttons.h"
#include "vesk/ui/kit/labels.h"
#include "vesk/ui/pages/home/home_page.h"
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
#include "vesk/ui/window/page_viewport.h"
#include "vesk/ui/window/translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

using namespace vesk;
using test::part_of;

namespace {

struct Options
{
    QString output;
    bool step = false;
    bool check_clipping = false;
    bool check_screen = false;
    bool unnamed_control = false;
    bool squeezed_button = false;
    bool designed_size = false;
    bool keyboard_install = false;
    QString translation;
};

Options options;
int clipped_texts = 0;

void settle(int ms = 300)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Waits for a line on standard input while the event loop goes on, so the window answers the
// accessibility bus meanwhile.
void wait_for_go_on()
{
    for (;;) {
        pollfd input {STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 0) > 0) {
            std::string line;
            std::getline(std::cin, line);
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

QString describe(const QWidget *widget)
{
    QString path;
    for (const QWidget *part = widget; part && !part->isWindow(); part = part->parentWidget()) {
        const QString name = part->objectName().isEmpty()
            ? QString::fromLatin1(part->metaObject()->className())
            : part->objectName();
        path = path.isEmpty() ? name : name + QLatin1Char('/') + path;
    }
    return path;
}

// A text is clipped when the size its font needs for it is larger than the room its widget
// has, or when the widget itself reaches beyond the window.
void check_clipping(QWidget &window, const QString &page)
{
    const auto report = [&](const QWidget *widget, const QString &text, const QString &why) {
        ++clipped_texts;
        std::printf("clipped %s: %s \"%s\" (%s)\n", qPrintable(page), qPrintable(describe(widget)),
                    qPrintable(text), qPrintable(why));
    };
    // A widget on a page that scrolls is reached by scrolling: it must lie inside the page.
    const auto *viewport = part_of<PageViewport>(window);
    const auto outside = [&](const QWidget *widget) {
        const QWidget *area = viewport->widget()->isAncestorOf(widget)
            ? viewport->widget()
            : static_cast<const QWidget *>(&window);
        return !area->rect().contains(QRect(widget->mapTo(area, QPoint(0, 0)), widget->size()));
    };
    for (QLabel *label : window.findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QRect room = label->contentsRect();
        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height())
                report(
                    label, label->text(),
                    QStringLiteral("needs %1 px height, has %2").arg(needed).arg(label->height()));
        } else {
            const QSize needed = metrics.size(0, label->text());
            if (needed.width() > room.width() || needed.height() > room.height())
                report(label, label->text(),
                       QStringLiteral("needs %1x%2, has %3x%4")
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(room.width())
                           .arg(room.height()));
        }
        if (outside(label))
            report(label, label->text(), QStringLiteral("outside the window"));
    }
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        const QSize needed = button->sizeHint();
        if (needed.width() > button->width() || needed.height() > button->height())
            report(button, button->text(),
                   QStringLiteral("needs %1x%2, has %3x%4")
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(button->width())
                       .arg(button->height()));
        if (outside(button))
            report(button, button->text(), QStringLiteral("outside the window"));
    }
}

int off_screen = 0;

// Everything can be reached on the screen the window opened on: the window, frame included,
// lies inside the screen's available area, and each button lies inside the screen and inside
// the page's visible part once the page is scrolled to it. Says which pages scroll.
void check_screen(MainWindow &window, const QString &page)
{
    const QRect available = window.screen()->availableGeometry();
    const auto report = [&](const QString &what, const QRect &where) {
        ++off_screen;
        std::printf("off screen %s: %s at %d,%d %dx%d, the screen's available area %d,%d %dx%d\n",
                    qPrintable(page), qPrintable(what), where.x(), where.y(), where.width(),
                    where.height(), available.x(), available.y(), available.width(),
                    available.height());
    };
    if (!available.contains(window.frameGeometry()))
        report(QStringLiteral("the window"), window.frameGeometry());
    auto *viewport = part_of<PageViewport>(window);
    const QSize room = viewport->viewport()->size();
    const QSize needed = viewport->widget()->size();
    if (needed.width() > room.width() || needed.height() > room.height())
        std::printf("scrolls %s: the page needs %dx%d, the window gives it %dx%d\n",
                    qPrintable(page), needed.width(), needed.height(), room.width(), room.height());
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        const bool on_page = viewport->widget()->isAncestorOf(button);
        if (on_page) {
            viewport->ensureWidgetVisible(button, 0, 0);
            settle(50);
        }
        const QRect on_screen(button->mapToGlobal(QPoint(0, 0)), button->size());
        const QRect shown(viewport->viewport()->mapToGlobal(QPoint(0, 0)),
                          viewport->viewport()->size());
        if (!available.contains(on_screen) || (on_page && !shown.contains(on_screen)))
            report(describe(button) + QStringLiteral(" \"") + button->text() + QStringLiteral("\""),
                   on_screen);
    }
    viewport->ensureVisible(0, 0, 0, 0);
    settle(50);
}

bool save(MainWindow &window, const QString &name)
{
    settle();
    const QString file = options.output + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool saved = window.grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    if (options.check_clipping)
        check_clipping(window, name);
    if (options.check_screen)
        check_screen(window, name);
    if (options.step) {
        std::printf("page %s\n", qPrintable(name));
        std::fflush(stdout);
        wait_for_go_on();
    }
    std::fflush(stdout);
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

// A line of the engine as the linker shows it.
QString engine(const char *line)
{
    return translate_engine_text(QString::fromUtf8(line));
}

bool parse_options(int argc, char **argv)
{
    for (int index = 1; index < argc; ++index) {
        const QString argument = QString::fromLocal8Bit(argv[index]);
        if (argument == QLatin1String("--step"))
            options.step = true;
        else if (argument == QLatin1String("--check-clipping"))
            options.check_clipping = true;
        else if (argument == QLatin1String("--check-screen"))
            options.check_screen = true;
        else if (argument == QLatin1String("--unnamed-control"))
            options.unnamed_control = true;
        else if (argument == QLatin1String("--squeezed-button"))
            options.squeezed_button = true;
        else if (argument == QLatin1String("--designed-size"))
            options.designed_size = true;
        else if (argument == QLatin1String("--keyboard-install"))
            options.keyboard_install = true;
        else if (argument == QLatin1String("--translation") && index + 1 < argc)
            options.translation = QString::fromLocal8Bit(argv[++index]);
        else if (!argument.startsWith(QLatin1String("--")) && options.output.isEmpty())
            options.output = argument;
        else
            return false;
    }
    return options.keyboard_install || !options.output.isEmpty();
}

// The window on its home page, brought to the front; the keyboard does the rest.
int keyboard_install(QApplication &app)
{
    MainWindow window(nullptr, current_configuration());
    window.show();
    window.activateWindow();
    std::printf("page home\n");
    std::fflush(stdout);
    const int status = app.exec();
    // The sandbox's release puts the product's program there, and the configuration file
    // records the installation.
    const bool installed
        = QFileInfo(test::paths().default_install_dir + QStringLiteral("/Pictoriva/qilm"))
              .isExecutable()
        && QFileInfo::exists(test::paths().user_data_dir + QLatin1Char('/')
                             + test::paths().config_filename);
    std::printf("installed %s\n", installed ? "yes" : "no");
    std::fflush(stdout);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!parse_options(argc, argv)) {
        std::fprintf(stderr,
                     "usage: render_pages <output directory> [--step] [--check-clipping] "
                     "[--check-screen] [--translation <qm>] [--unnamed-control] | "
                     "--keyboard-install\n");
        return 2;
    }
    test::InstallSandbox sandbox(QStringLiteral(PICTORIVA_SOURCE_VESK_HOME));

    const int font_id = QFontDatabase::addApplicationFont(current_configuration()->font_file);
    if (font_id < 0) {
        std::fprintf(stderr, "cannot register %s\n",
                     qPrintable(current_configuration()->font_file));
        return 1;
    }
    QFont font(QFontDatabase::applicationFontFamilies(font_id).value(0));
    font.setPointSize(11);
    QApplication::setFont(font);
    install_translations(app);
    if (!options.translation.isEmpty() && !install_translation_file(app, options.translation)) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(options.translation));
        return 1;
    }
    if (options.keyboard_install)
        return keyboard_install(app);

    bool ok = true;
    {
        MainWindow window(nullptr, current_configuration());
        if (options.unnamed_control) {
            auto *home = part_of<pages::HomePage>(window);
            auto *nameless = new ActionButton(QString());
            nameless->set_icon(current_configuration()->icons.search);
            test::widget_of<VRoundedRectContainer>(home, "install_card")
                ->layout()
                ->addWidget(nameless);
        }
        if (options.squeezed_button)
            test::widget_of<ActionButton>(part_of<pages::HomePage>(window), "install_button")
                ->setFixedWidth(24);
        auto *home = part_of<pages::HomePage>(window);
        auto *health = test::widget_of<VeskLabel>(home, "health_label");
        const QString checking = health->text();
        window.show();
        window.activateWindow();
        if (options.designed_size) {
            settle(); // after the window has fitted itself to the screen
            window.apply_size(QSize(MainWindow::WINDOW_WIDTH, MainWindow::WINDOW_HEIGHT));
        }
        // The page's own check of the (absent) installation has answered.
        ok &= wait_until([&] { return health->text() != checking; }, 20000);
        ok &= save(window, QStringLiteral("01-home"));
        // The other answers of the check, as the page shows them.
        InstallationHealth answer;
        answer.installed
            = {QStringLiteral("1.1.0"), QStringLiteral("1.1.0"), QStringLiteral("1.1.0")};
        answer.offered
            = {QStringLiteral("1.2.0"), QStringLiteral("1.2.0"), QStringLiteral("1.1.0")};
        answer.state = InstallationHealth::State::update_offered;
        home->show_health(answer);
        ok &= save(window, QStringLiteral("01-home-update-offered"));
        answer.state = InstallationHealth::State::whole_and_current;
        home->show_health(answer);
        ok &= save(window, QStringLiteral("01-home-whole"));
        answer.state = InstallationHealth::State::damaged;
        answer.damaged = {{Component::models, {"models/restoration_1.1.0.bin", "missing"}},
                          {Component::application, {"Pictoriva/qilm", "content changed"}}};
        home->show_health(answer);
        ok &= save(window, QStringLiteral("01-home-damaged"));
        answer.state = InstallationHealth::State::server_unreachable;
        home->show_health(answer);
        ok &= save(window, QStringLiteral("01-home-server-unreachable"));

        window.navigate(WindowFlow::install);
        auto *manager = part_of<pages::install::InstallPageManager>(window);
        ok &= wait_for_license(manager->license_page());
        ok &= save(window, QStringLiteral("02-license-loaded"));

        test::widget_of<ActionButton>(manager->license_page(), "accept_button")->click();
        ok &= save(window, QStringLiteral("04-install-before"));

        auto *page = manager->install_page();
        test::widget_of<ActionButton>(page, "install_button")->hide();
        test::widget_of<ActionButton>(page, "browse_button")->setEnabled(false);
        page->update_task_status(engine("Downloading Pictoriva - 2.0.1"));
        page->update_statistics_status(QStringLiteral("21.4 / 48.0 MB - 8.3 MB/s"));
        page->show_spinner();
        page->update_task_progressbar(44);
        page->set_total_steps(6);
        page->increase_total_step_counter();
        page->update_total_progressbar(44);
        ok &= save(window, QStringLiteral("05-install-during"));

        page->hide_spinner();
        page->update_statistics_status(QStringLiteral("48.0 / 48.0 MB - 8.1 MB/s"));
        page->update_task_progressbar(100);
        page->update_total_progressbar(100);
        page->update_task_status(engine("Installing Pictoriva - 2.0.1"));
        ok &= save(window, QStringLiteral("06-install-after-download"));

        manager->show_finish_page();
        ok &= save(window, QStringLiteral("07-finish"));

        manager->show_error_page(
            engine("Unable to download the models, please check your internet connection. If the "
                   "problem persists, please try again later, it may be a temporary issue on our "
                   "end."));
        ok &= save(window, QStringLiteral("08-error"));

        // Refused before anything is fetched: the figures of a disk.
        manager->show_error_page(engine("Not enough disk space: needs 612 MB on C:, 180 MB free. "
                                        "Free some space and try again."));
        ok &= save(window, QStringLiteral("08-error-disk-space"));
        // A folder the installation cannot write, with the system's reason.
        manager->show_error_page(
            engine("Unable to install Pictoriva: the folder C:\\Program Files\\Quorvantis "
                   "cannot be written (Access is denied). Please choose another folder or check "
                   "its permissions."));
        ok &= save(window, QStringLiteral("08-error-folder"));
        // A proxy that failed, named in the message, and one typed into the field for Retry.
        manager->show_error_page(
            engine("Error initializing installer.")
            + QStringLiteral(" The proxy http://proxy.corp.example:8080 (set by the Internet "
                             "Options) cannot be reached: Failed to connect to "
                             "proxy.corp.example port 8080 after 3001 ms: Couldn't connect to "
                             "server"));
        test::widget_of<QLineEdit>(manager->error_page(), "proxy_field")
            ->setText(QStringLiteral("http://proxy2.corp.example:3128"));
        ok &= save(window, QStringLiteral("08-error-proxy"));
    }
    {
        sandbox.server.script(test::InstallSandbox::LICENSE, {test::Reply::status(404)});
        MainWindow window(nullptr, current_configuration());
        window.show();
        window.activateWindow();
        window.navigate(WindowFlow::install);
        ok &= wait_for_license(part_of<pages::install::InstallPageManager>(window)->license_page());
        ok &= save(window, QStringLiteral("03-license-failed"));
    }
    {
        // A real update of an earlier installation, its application download slowed so that the
        // running page can be caught.
        test::InstallSandbox update_sandbox(QStringLiteral(PICTORIVA_SOURCE_VESK_HOME), 8u << 20);
        update_sandbox.server.script(test::InstallSandbox::APPLICATION_ZIP,
                                     {test::Reply::throttled(std::chrono::milliseconds(20))});
        test::write_previous_installation("1.0.0", "m1", "b1");
        MainWindow window(nullptr, current_configuration());
        auto *manager = part_of<pages::update::UpdatePageManager>(window);
        manager->update_page()->updater()->set_platform(
            std::make_shared<test::RecordingHostPlatform>());
        window.show();
        window.activateWindow();
        window.navigate(WindowFlow::update);
        ok &= wait_until([&] {
            return test::widget_of<VeskLabel>(manager->update_page(), "statistics_label")
                ->text()
                .endsWith(QStringLiteral("MB/s"));
        });
        ok &= save(window, QStringLiteral("09-update-running"));
        ok &= wait_until([&] {
            return manager->current_page() == pages::update::UpdatePageManager::Page::finish;
        });
        ok &= save(window, QStringLiteral("10-update-finish"));
        manager->show_finish_page(engine("Pictoriva is already up-to-date!"));
        ok &= save(window, QStringLiteral("11-update-up-to-date"));
        manager->show_error_page(
            engine("Unable to download Pictoriva Models, please check your internet connection. "
                   "If the problem persists, please try again later, it may be a temporary issue "
                   "on our end."));
        ok &= save(window, QStringLiteral("12-update-error"));
        // The disk filled while the update ran.
        manager->show_error_page(
            engine("Not enough disk space on /home to write the files of models_1.2.0.zip. Free "
                   "some space on /home and try again."));
        ok &= save(window, QStringLiteral("12-update-error-disk-full"));
        window.navigate(WindowFlow::uninstall);
        auto *uninstall = part_of<pages::uninstall::UninstallPageManager>(window)->uninstall_page();
        ok &= save(window, QStringLiteral("13-uninstall-ready"));
        uninstall->set_status(engine("Removing application components"));
        ok &= save(window, QStringLiteral("14-uninstall-running"));
        uninstall->set_status(engine("Pictoriva uninstalled successfully."));
        uninstall->show_finish_button();
        ok &= save(window, QStringLiteral("15-uninstall-finished"));
    }
    if (clipped_texts > 0)
        std::printf("%d clipped texts\n", clipped_texts);
    if (off_screen > 0)
        std::printf("%d things off screen\n", off_screen);
    return ok && clipped_texts == 0 && off_screen == 0 ? 0 : 1;
}
