// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// bench_cancel download <base_url> <ca_file> <public key> <version> <target> <options>
// bench_cancel extract <zip> <destination> <options>
//   options: --cancels <n> --after-ms <first>-<last> [--cap-seconds <s>]
// Starts a download (of the Linux application archive of <version>, from a fresh file each
// time) or an extraction on a thread of its own, cancels it after a random delay in the given
// range and measures how long the engine takes to return. Prints one line per cancel:
//   latency_ms=<ms> run_ms=<ms> kept_bytes=<bytes>
// kept_bytes: the part of the archive kept for a resume (download), or the bytes left in the
// destination (extraction: the member being written when the cancel came is removed, so only
// complete members stay).
// A return that takes longer than --cap-seconds is printed as latency_ms=cap and ends the
// driver: the engine thread cannot be stopped from outside.

#include "vesk/config/config.h"
#include "vesk/engine/flows/installer.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Options
{
    int cancels = 5;
    int after_first_ms = 1000;
    int after_last_ms = 2000;
    double cap_seconds = 30;
};

double milliseconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::uintmax_t bytes_below(const fs::path &folder)
{
    std::uintmax_t total = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->is_regular_file(error))
            total += entry->file_size(error);
    }
    return total;
}

// Runs `work` on an engine of its own, cancels it after `after_ms` and returns the time from the
// cancel to the work's return, or nullopt when that exceeds the cap.
std::optional<double> cancel_once(const std::function<bool(vesk::VeskBaseManager &)> &work,
                                  int after_ms, double cap_seconds, double &run_ms)
{
    auto *engine = new vesk::Installer(vesk::current_configuration(), nullptr);
    engine->set_target_os(vesk::TargetOs::Linux);
    const Clock::time_point started = Clock::now();
    std::promise<Clock::time_point> returned;
    std::future<Clock::time_point> returned_at = returned.get_future();
    std::thread runner([&work, engine, &returned] {
        try {
            work(*engine);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "bench_cancel: %s\n", error.what());
        }
        returned.set_value(Clock::now());
    });
    if (returned_at.wait_for(std::chrono::milliseconds(after_ms)) == std::future_status::ready) {
        runner.join();
        delete engine;
        std::fprintf(stderr, "bench_cancel: the work ended before the cancel came\n");
        std::exit(1);
    }
    const Clock::time_point cancelled = Clock::now();
    engine->terminate_thread();
    if (returned_at.wait_for(std::chrono::duration<double>(cap_seconds))
        != std::future_status::ready) {
        runner.detach();
        return std::nullopt;
    }
    const Clock::time_point end = returned_at.get();
    runner.join();
    delete engine;
    run_ms = milliseconds_between(started, end);
    return milliseconds_between(cancelled, end);
}

Options read_options(int argc, char **argv, int first)
{
    Options options;
    for (int i = first; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--cancels") {
            options.cancels = std::stoi(value);
        } else if (name == "--after-ms") {
            const auto dash = value.find('-');
            options.after_first_ms = std::stoi(value.substr(0, dash));
            options.after_last_ms = dash == std::string::npos ? options.after_first_ms
                                                              : std::stoi(value.substr(dash + 1));
        } else if (name == "--cap-seconds") {
            options.cap_seconds = std::stod(value);
        } else {
            std::fprintf(stderr, "bench_cancel: unknown option %s\n", name.c_str());
            std::exit(2);
        }
    }
    return options;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: bench_cancel download <base_url> <ca_file> <public key> <version> "
                 "<target> <options>\n"
                 "       bench_cancel extract <zip> <destination> <options>\n"
                 "options: --cancels <n> --after-ms <first>-<last> [--cap-seconds <s>]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return usage();
    const std::string mode = argv[1];
    const bool downloading = mode == "download";
    if ((downloading && argc < 7) || (!downloading && (mode != "extract" || argc < 4)))
        return usage();
    const Options options = read_options(argc, argv, downloading ? 7 : 4);

    vesk::ConfigurationInputs inputs = vesk::ConfigurationInputs::from_host();
    inputs.os_name = QStringLiteral("Linux");
    fs::path target;
    fs::path destination;
    QString version;
    if (downloading) {
        inputs.build.base_url = QString::fromLocal8Bit(argv[2]);
        inputs.build.ca_bundle_file_name = QString::fromLocal8Bit(argv[3]);
        QFile key(QString::fromLocal8Bit(argv[4]));
        if (!key.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "bench_cancel: cannot read %s\n", argv[4]);
            return 2;
        }
        inputs.build.release_public_key = QString::fromUtf8(key.readAll());
        version = QString::fromLocal8Bit(argv[5]);
        target = argv[6];
    } else {
        target = argv[2];
        destination = argv[3];
    }
    vesk::load_configuration(inputs);

    // A real installer reads the signed versions file first, so the archive is hashed as it
    // arrives; each cancelled download starts from nothing, so the delay decides how far it got.
    const std::function<bool(vesk::VeskBaseManager &)> work = [&](vesk::VeskBaseManager &engine) {
        if (!downloading)
            return engine.decompress_zip(QString::fromStdString(target.string()),
                                         QString::fromStdString(destination.string()), false);
        if (!engine.get_available_versions())
            throw std::runtime_error("the versions file could not be read");
        return engine.download_archive(QStringLiteral("application"), version,
                                       QString::fromStdString(target.string()));
    };

    std::mt19937 random(std::random_device {}());
    std::uniform_int_distribution<int> delay(options.after_first_ms, options.after_last_ms);
    for (int i = 0; i < options.cancels; ++i) {
        std::error_code ignored;
        if (downloading) {
            fs::remove(target, ignored);
            fs::remove(target.string() + ".resume", ignored);
        } else {
            fs::remove_all(destination, ignored);
        }
        double run_ms = 0;
        const std::optional<double> latency
            = cancel_once(work, delay(random), options.cap_seconds, run_ms);
        if (!latency) {
            std::printf("latency_ms=cap run_ms=0 kept_bytes=0\n");
            std::fflush(stdout);
            std::_Exit(0);
        }
        const std::uintmax_t kept = downloading ? (fs::exists(target) ? fs::file_size(target) : 0)
                                                : bytes_below(destination);
        std::printf("latency_ms=%.1f run_ms=%.1f kept_bytes=%ju\n", *latency, run_ms, kept);
        std::fflush(stdout);
    }
    return 0;
}
