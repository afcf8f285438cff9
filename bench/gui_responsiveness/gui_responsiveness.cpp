// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// bench_gui_responsiveness --scenario install|extract --base-url <url> --ca <pem> --vesk-home <dir>
// bench_gui_responsiveness --scenario license|idle --vesk-home <dir>
//
// The real window, offscreen, driven through one scenario while a 5 ms timer on the GUI thread
// records how late it fires: every lateness is a time the window could not answer.
//   install, extract  the install flow against the given server, from Install to the finish
//                     page (the run script serves a large release, or one with an archive of
//                     20 000 small members, with nginx)
//   license           the licence page against an in-process server that accepts the request
//                     and never answers, until the failure text shows
//   idle              the window on its home page for 10 s, doing nothing: the reference, what
//                     the machine's own load makes of the timer
// Prints the run's length, the number of timer samples, and the maximum and 99th percentile of
// the stalls, with the status line shown when the longest one ended.

#include "support/https_server.h"
#include "support/test_configuration.h"
#include "vesk/config/config.h"
#include "vesk/support/http_session.h"
#include "vesk/ui/pages/install/error_page.h"
#include "vesk/ui/pages/install/finish_page.h"
#include "vesk/ui/pages/install/install_page.h"
#include "vesk/ui/pages/install/license_page.h"
#include "vesk/ui/pages/install/page_manager.h"
#include "vesk/ui/window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace vesk;

namespace {

constexpr int probe_interval_ms = 5;

// Records how late a periodic timer on the GUI thread fires.
class StallProbe
{
public:
    explicit StallProbe(std::function<QString()> describe_now) : describe(std::move(describe_now))
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(probe_interval_ms);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    }

    void start()
    {
        clock.start();
        last = 0;
        stalls.clear();
        worst = 0;
        timer.start();
    }
    void stop() { timer.stop(); }

    void print(const char *scenario) const
    {
        std::vector<double> sorted = stalls;
        std::sort(sorted.begin(), sorted.end());
        const auto percentile = [&sorted](double p) {
            if (sorted.empty())
                return 0.0;
            const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
            return sorted[index];
        };
        std::printf("%s: %.1f s, %zu samples of a %d ms timer; GUI-thread stall max %.1f ms, "
                    "p99 %.1f ms (goal: max 50 ms or less)\n",
                    scenario, static_cast<double>(clock.elapsed()) / 1000.0, stalls.size(),
                    probe_interval_ms, sorted.empty() ? 0.0 : sorted.back(), percentile(0.99));
        std::printf("%s: the longest stall ended at \"%s\"\n", scenario,
                    qUtf8Printable(worst_context));
        std::fflush(stdout);
    }

private:
    void tick()
    {
        const qint64 now = clock.nsecsElapsed();
        const double late_ms = static_cast<double>(now - last) / 1e6 - probe_interval_ms;
        last = now;
        const double stall = std::max(0.0, late_ms);
        if (stalls.empty() || stall > worst) {
            worst = stall;
            worst_context = describe();
        }
        stalls.push_back(stall);
    }

    std::function<QString()> describe;
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    std::vector<double> stalls;
    double worst = 0;
    QString worst_context;
};

// Runs the event loop until done() holds (checked every 20 ms) or the time is up.
bool run_until(const std::function<bool()> &done, std::chrono::seconds limit)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(limit, &loop, [&loop] { loop.exit(1); });
    return done() || loop.exec() == 0;
}

std::map<std::string, std::string> parse_arguments(int argc, char **argv)
{
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2)
        options[argv[i]] = argv[i + 1];
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    const auto options = parse_arguments(argc, argv);
    const auto option = [&options](const std::string &name) {
        const auto found = options.find(name);
        return found == options.end() ? QString() : QString::fromStdString(found->second);
    };
    const QString scenario = option("--scenario");
    if (scenario != "install" && scenario != "extract" && scenario != "license"
        && scenario != "idle") {
        std::fprintf(stderr,
                     "usage: bench_gui_responsiveness --scenario install|extract|license|idle "
                     "--vesk-home <dir> [--base-url <url> --ca <pem>]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // A home of its own, so the installation lands in a temporary folder.
    QTemporaryDir temp;
    const QString home = temp.path() + QStringLiteral("/home");
    const test::Environment environment = test::use_home_of_its_own(home);

    std::optional<QTemporaryDir> served;
    std::optional<test::HttpsTestServer> stalling_server;
    QString base_url = option("--base-url");
    QString ca = option("--ca");
    if (scenario == "license") {
        served.emplace();
        stalling_server.emplace(served->path().toStdString());
        // Every attempt of the fetch (the first and the policy's retries) accepted and held.
        const auto stall = test::Reply::stall_before_headers(std::chrono::minutes(30));
        stalling_server->script("/assets/qilm_license_agreement.md",
                                std::vector<test::Reply>(1 + RetryPolicy {}.total, stall));
        base_url = QString::fromStdString(stalling_server->base_url());
        ca = QString::fromStdString(test::TestCertificates::get().ca_file);
    }
    load_configuration(test::configuration_inputs(QStringLiteral("Linux"), environment, home,
                                                  option("--vesk-home"), base_url, ca));

    MainWindow window(nullptr, current_configuration());
    auto *manager = window.findChild<pages::install::InstallPageManager *>();
    using Page = pages::install::InstallPageManager::Page;
    auto *license = manager->license_page();
    auto *page = manager->install_page();
    auto *viewer = license->findChild<VeskMDTextViewer *>(QStringLiteral("text_viewer"));
    std::optional<bool> license_loaded;
    QObject::connect(license, &pages::install::LicensePage::license_loaded_signal,
                     [&license_loaded](bool loaded) { license_loaded = loaded; });
    StallProbe probe([page, viewer, manager] {
        return manager->current_page() == Page::install ? page->status_message()
                                                        : viewer->text_viewer->toPlainText();
    });

    window.show();
    if (scenario == "idle") {
        probe.start();
        QEventLoop idle;
        QTimer::singleShot(std::chrono::seconds(10), &idle, &QEventLoop::quit);
        idle.exec();
        probe.stop();
        probe.print("idle window (reference)");
        return 0;
    }
    if (scenario == "license")
        probe.start();
    window.navigate(WindowFlow::install);
    // Four attempts of 10 s with the waits between them, when the server stalls.
    if (!run_until([&] { return license_loaded.has_value(); }, std::chrono::seconds(120))) {
        std::fprintf(stderr, "the licence fetch did not end\n");
        return 1;
    }
    if (scenario == "license") {
        probe.stop();
        if (*license_loaded
            || viewer->text_viewer->toPlainText() != VeskMDTextViewer::FETCH_FAILED_TEXT) {
            std::fprintf(stderr, "the licence page did not show the failure text\n");
            return 1;
        }
        probe.print("license, stalling server");
        return 0;
    }
    if (!*license_loaded) {
        std::fprintf(stderr, "the licence could not be fetched from %s\n",
                     qUtf8Printable(base_url));
        return 1;
    }
    license->findChild<QPushButton *>(QStringLiteral("accept_button"))->click();
    probe.start();
    page->findChild<QPushButton *>(QStringLiteral("install_button"))->click();
    const bool ended = run_until(
        [manager] {
            return manager->current_page() == Page::finish
                || manager->current_page() == Page::error;
        },
        std::chrono::seconds(900));
    probe.stop();
    if (!ended || manager->current_page() != Page::finish) {
        std::fprintf(stderr, "the installation did not reach the finish page\n");
        return 1;
    }
    probe.print(scenario == "install" ? "install, large release" : "install, 20 000 members");
    return 0;
}
