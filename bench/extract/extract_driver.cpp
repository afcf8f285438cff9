// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// bench_extract <zip> <destination>: extracts with the engine's decompress_zip (archive kept)
// and prints seconds, members and what the per-member 1 ms pause alone costs for that many
// members on this machine.

#include "vesk/engine/manager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <zip.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_extract <zip> <destination>\n");
        return 2;
    }
    int error = 0;
    zip_t *archive = zip_open(argv[1], ZIP_RDONLY, &error);
    const zip_int64_t members = archive ? zip_get_num_entries(archive, 0) : 0;
    if (archive)
        zip_discard(archive);

    vesk::VeskBaseManager engine(nullptr);
    engine.set_os_name(QStringLiteral("Linux"));
    QElapsedTimer timer;
    timer.start();
    const bool ok = engine.decompress_zip(QString::fromLocal8Bit(argv[1]),
                                          QString::fromLocal8Bit(argv[2]), false);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;

    timer.restart();
    for (zip_int64_t i = 0; i < members; ++i)
        QThread::msleep(1);
    const double pause_seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("seconds=%.3f members=%lld pause_seconds=%.3f\n", seconds,
                static_cast<long long>(members), pause_seconds);
    return ok ? 0 : 1;
}
