// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// bench_extract <zip> <destination> [pause|no-pause]: extracts with the engine's decompress_zip
// (archive kept) and prints seconds and members. "no-pause" drops the 1 ms pause after every
// member, so that the engine's own work and the pauses' cost can be told apart.

#include "vesk/engine/manager.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <zip.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: bench_extract <zip> <destination> [pause|no-pause]\n");
        return 2;
    }
    int error = 0;
    zip_t *archive = zip_open(argv[1], ZIP_RDONLY, &error);
    const zip_int64_t members = archive ? zip_get_num_entries(archive, 0) : 0;
    if (archive)
        zip_discard(archive);

    vesk::VeskBaseManager engine(nullptr);
    engine.set_os_name(QStringLiteral("Linux"));
    if (argc == 4 && std::strcmp(argv[3], "no-pause") == 0)
        engine.set_item_pause_ms(0);
    QElapsedTimer timer;
    timer.start();
    const bool ok = engine.decompress_zip(QString::fromLocal8Bit(argv[1]),
                                          QString::fromLocal8Bit(argv[2]), false);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("seconds=%.3f members=%lld\n", seconds, static_cast<long long>(members));
    return ok ? 0 : 1;
}
