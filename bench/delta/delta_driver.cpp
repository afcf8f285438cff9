// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// bench_delta install <base_url> <ca_file> <public key> <home>
// bench_delta update <base_url> <ca_file> <public key> <home> [--whole]
// One Linux installation or update into a home of its own, against the given server, with an
// installer built for that server, CA and release key. --whole removes the installed-file record
// from the configuration first, so the update fetches every changed component's whole archive
// (what it does for an installation made before the record existed). Prints one line:
//   seconds=<wall time of the run> ok=<1|0>
// and the run's diagnostic lines on standard error, each after the milliseconds since the start.

#include "support/test_configuration.h"
#include "vesk/config/config.h"
#include "vesk/engine/flows/installer.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/support/diagnostics.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Each line with the milliseconds since the driver started, to see where a run's time goes.
class StandardError final : public vesk::DiagnosticSink
{
public:
    void line(const QString &text) override
    {
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_)
                  .count();
        std::fprintf(stderr, "%9.1f %s\n", ms, text.toUtf8().constData());
    }

private:
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int usage()
{
    std::fprintf(stderr,
                 "usage: bench_delta install|update <base_url> <ca_file> <public key> "
                 "<home> [--whole]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 6)
        return usage();
    const std::string mode = argv[1];
    const QString home = QString::fromLocal8Bit(argv[5]);
    const bool whole = argc > 6 && std::string(argv[6]) == "--whole";
    auto inputs = vesk::test::configuration_inputs(
        "Linux",
        {{"XDG_CONFIG_HOME", home + "/config"},
         {"XDG_DATA_HOME", home + "/data"},
         {"XDG_CACHE_HOME", home + "/cache"},
         {"XDG_DESKTOP_DIR", home + "/Desktop"}},
        home, home + "/vesk", QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    inputs.build.release_public_key = QString::fromStdString(read_text(argv[4]));
    vesk::load_configuration(inputs);

    if (whole) {
        const std::string path
            = home.toStdString() + "/config/Quorvantis/Pictoriva/configuration.json";
        nlohmann::ordered_json config = nlohmann::ordered_json::parse(read_text(path));
        config.erase("installed_files");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << config.dump();
    }

    const auto sink = std::make_shared<StandardError>();
    const auto started = std::chrono::steady_clock::now();
    bool ok = false;
    if (mode == "install") {
        vesk::Installer installer(vesk::current_configuration(), nullptr);
        installer.set_target_os(vesk::TargetOs::Linux);
        installer.set_diagnostics(sink);
        ok = installer.install_application().succeeded();
    } else if (mode == "update") {
        vesk::Updater updater(vesk::current_configuration(), nullptr);
        updater.set_target_os(vesk::TargetOs::Linux);
        updater.set_diagnostics(sink);
        ok = updater.update_application().succeeded();
    } else {
        return usage();
    }
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    sink->line(QStringLiteral("end of the run"));
    std::printf("seconds=%.3f ok=%d\n", seconds, ok ? 1 : 0);
    return ok ? 0 : 1;
}
