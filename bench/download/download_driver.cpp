// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// bench_download <base_url> <ca_file> <version> <target>: downloads the Linux application
// archive of <version> with the engine and prints seconds, bytes and peak RSS (KiB).

#include "vesk/config/config.h"
#include "vesk/engine/manager.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_download <base_url> <ca_file> <version> <target>\n");
        return 2;
    }
    vesk::ConfigurationInputs inputs = vesk::ConfigurationInputs::from_host();
    inputs.os_name = QStringLiteral("Linux");
    inputs.build.base_url = QString::fromLocal8Bit(argv[1]);
    inputs.build.ca_bundle_file_name = QString::fromLocal8Bit(argv[2]);
    vesk::load_configuration(inputs);

    vesk::VeskBaseManager engine(nullptr);
    engine.set_os_name(QStringLiteral("Linux"));
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    try {
        ok = engine.download_archive(QStringLiteral("application"), QString::fromLocal8Bit(argv[3]),
                                     QString::fromLocal8Bit(argv[4]));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "download failed: %s\n", error.what());
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds=%.3f bytes=%llu peak_rss_kib=%ld\n", seconds,
                static_cast<unsigned long long>(ok ? std::filesystem::file_size(argv[4]) : 0),
                usage.ru_maxrss);
    return ok ? 0 : 1;
}
