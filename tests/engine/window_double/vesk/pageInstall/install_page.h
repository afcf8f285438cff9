// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/recorder.h"

namespace vesk {
class Installer;
}

namespace vesk::pageInstall {

class InstallPage
{
public:
    void update_task_status(const QString &status) { record(QStringLiteral("status ") + status); }
    void update_statistics_status(const QString &stats)
    {
        record(QStringLiteral("statistics ") + stats);
    }
    void update_task_progressbar(int progress) { record(QStringLiteral("task %1").arg(progress)); }
    // install_steps defaults to 6, so update_total_progressbar(2) logs "total 2/6".
    void update_total_progressbar(int progress, int install_steps = 6)
    {
        record(QStringLiteral("total %1/%2").arg(progress).arg(install_steps));
    }
    // These three calls log fixed words with no argument, so repeated calls can only be told apart
    // by their position in the journal.
    void clear_task_progressbar() { record(QStringLiteral("clear_task")); }
    void clear_total_progressbar() { record(QStringLiteral("clear_total")); }
    void increase_total_step_counter() { record(QStringLiteral("step")); }
    void show_spinner() { record(QStringLiteral("show_spinner")); }
    void hide_spinner() { record(QStringLiteral("hide_spinner")); }

    // Installer is only forward declared here, so this stays an opaque pointer that is null until
    // assigned.
    Installer *installer = nullptr;
};

} // namespace vesk::pageInstall
