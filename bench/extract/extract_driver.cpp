// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// bench_extract <zip> <destination> [pause|no-pause]: extracts with the engine's decompress_zip
// (archive kept) and prints the seconds it took. "no-pause" drops the 1 ms pause after every
// member, so that the engine's own work and the pauses' cost can be told apart.

#include "vesk/engine/manager.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: bench_extract <zip> <destination> [pause|no-pause]\n");
        return 2;
    }
    vesk::VeskBaseManager engine(nullptr);
    engine.set_os_name(QStringLiteral("Linux"));
    if (argc == 4 && std::strcmp(argv[3], "no-pause") == 0)
        engine.set_item_pause_ms(0);
    QElapsedTimer timer;
    timer.start();
    const bool ok = engine.decompress_zip(QString::fromLocal8Bit(argv[1]),
                                          QString::fromLocal8Bit(argv[2]), false);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("seconds=%.3f\n", seconds);
    return ok ? 0 : 1;
}
