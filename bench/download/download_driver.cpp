// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// bench_download <base_url> <ca_file> <version> <target> [<release public key>] [--cut-at <f>]
// Downloads the Linux application archive of <version> with the engine and prints seconds,
// bytes and peak RSS (KiB). With a public key the engine reads the signed versions file first,
// so the archive is hashed and checked against its record as it is written. With --cut-at the
// download is cancelled once that fraction of it is written, and a second engine downloads it
// again (what it resumes from is printed as resumed_from); the seconds are the second run's.

#include "vesk/config/config.h"
#include "vesk/engine/flows/installer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace {

// A fresh engine that has read the versions file when the build verifies releases.
bool prepare(vesk::Installer &engine, bool verifying)
{
    engine.set_target_os(vesk::TargetOs::Linux);
    return !verifying || engine.get_available_versions().has_value();
}

bool download(vesk::Installer &engine, const QString &version, const QString &target)
{
    try {
        return engine.download_archive(QStringLiteral("application"), version, target);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "download failed: %s\n", error.what());
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::optional<double> cut_at;
    QString public_key_file;
    for (int i = 5; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--cut-at" && i + 1 < argc)
            cut_at = std::stod(argv[++i]);
        else
            public_key_file = QString::fromLocal8Bit(argv[i]);
    }
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: bench_download <base_url> <ca_file> <version> <target> "
                     "[<release public key>] [--cut-at <fraction>]\n");
        return 2;
    }
    vesk::ConfigurationInputs inputs = vesk::ConfigurationInputs::from_host();
    inputs.os_name = QStringLiteral("Linux");
    inputs.build.base_url = QString::fromLocal8Bit(argv[1]);
    inputs.build.ca_bundle_file_name = QString::fromLocal8Bit(argv[2]);
    if (!public_key_file.isEmpty()) {
        QFile key(public_key_file);
        if (!key.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(public_key_file));
            return 2;
        }
        inputs.build.release_public_key = QString::fromUtf8(key.readAll());
    }
    vesk::load_configuration(inputs);
    const bool verifying = !public_key_file.isEmpty();
    const QString version = QString::fromLocal8Bit(argv[3]);
    const QString target = QString::fromLocal8Bit(argv[4]);

    std::uintmax_t resumed_from = 0;
    if (cut_at) {
        vesk::Installer first(vesk::current_configuration(), nullptr);
        if (!prepare(first, verifying))
            return 1;
        std::atomic<bool> done {false};
        std::thread watcher([&] {
            while (!done) {
                const auto [current, end] = first.progress_pair();
                if (end > 0 && current >= *cut_at * end)
                    first.terminate_thread();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const bool finished = download(first, version, target);
        done = true;
        watcher.join();
        if (finished) {
            std::fprintf(stderr, "the download was not cut\n");
            return 1;
        }
        resumed_from = std::filesystem::file_size(argv[4]);
    }

    vesk::Installer engine(vesk::current_configuration(), nullptr);
    if (!prepare(engine, verifying))
        return 1;
    QElapsedTimer timer;
    timer.start();
    const bool ok = download(engine, version, target);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds=%.3f bytes=%llu peak_rss_kib=%ld resumed_from=%llu\n", seconds,
                static_cast<unsigned long long>(ok ? std::filesystem::file_size(argv[4]) : 0),
                usage.ru_maxrss, static_cast<unsigned long long>(resumed_from));
    return ok ? 0 : 1;
}
