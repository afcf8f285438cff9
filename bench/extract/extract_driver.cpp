// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// bench_extract <zip> <destination>: extracts with the engine's decompress_zip as shipped
// (archive kept) and prints the seconds it took.

#include "vesk/engine/flows/installer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_extract <zip> <destination>\n");
        return 2;
    }
    vesk::Installer engine(vesk::current_configuration(), nullptr);
    engine.set_target_os(vesk::TargetOs::Linux);
    QElapsedTimer timer;
    timer.start();
    const bool ok = engine.decompress_zip(QString::fromLocal8Bit(argv[1]),
                                          QString::fromLocal8Bit(argv[2]), false);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("seconds=%.3f\n", seconds);
    return ok ? 0 : 1;
}
