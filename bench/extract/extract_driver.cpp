// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// bench_extract <zip> <destination> [single]: extracts with the engine's decompress_zip as
// shipped (archive kept) and prints the seconds it took. With "single", the same extraction by
// the engine's extractor on one thread, for comparison.

#include "vesk/engine/archive/extractor.h"
#include "vesk/engine/flows/installer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>

namespace {

class NoDiagnostics : public vesk::DiagnosticSink
{
public:
    void line(const QString &) override { }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const bool single = argc == 4 && std::strcmp(argv[3], "single") == 0;
    if (argc != 3 && !single) {
        std::fprintf(stderr, "usage: bench_extract <zip> <destination> [single]\n");
        return 2;
    }
    const QString zip = QString::fromLocal8Bit(argv[1]);
    const QString destination = QString::fromLocal8Bit(argv[2]);
    vesk::Installer engine(vesk::current_configuration(), nullptr);
    engine.set_target_os(vesk::TargetOs::Linux);
    vesk::RunControl control;
    vesk::ArchiveStore archives;
    NoDiagnostics diagnostics;
    const std::unique_ptr<vesk::platform::Platform> platform
        = vesk::platform::create_host_platform();
    vesk::Extractor extractor(vesk::TargetOs::Linux, control, diagnostics, archives, *platform);
    extractor.set_threading(vesk::Extractor::Threading::single);
    QElapsedTimer timer;
    timer.start();
    const bool ok = single
        ? static_cast<bool>(extractor.extract(zip, destination, false, vesk::no_run_events()))
        : engine.decompress_zip(zip, destination, false);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("seconds=%.3f\n", seconds);
    return ok ? 0 : 1;
}
