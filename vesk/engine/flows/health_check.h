// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Whether an installation is whole and current, said without changing anything: every file the
// installed-file record names is still as the installer wrote it, and the distribution server
// offers this installation nothing newer (its rollout bucket and the withdrawn versions
// counted, as the update counts them). Nothing is written: not the configuration file, not a
// bucket drawn for an installation that has none (it lives in memory for the answer), not the
// accepted release serial. The quiet run's "check", the home page's answer.

#include "vesk/engine/installed/installed_files.h"
#include "vesk/engine/release/components.h"

#include <QString>

#include <utility>
#include <vector>

namespace vesk {

class Updater;

struct InstallationHealth
{
    enum class State {
        whole_and_current,
        damaged, // installed files missing or changed, or the configuration unusable
        update_offered,
        server_unreachable, // no release this installer accepts could be fetched
        not_installed,
    };

    State state = State::not_installed;
    // One line for the log and the window, in English (the window translates its patterns).
    QString summary;
    ComponentVersions installed;
    ComponentVersions offered; // once the server answered
    std::vector<std::pair<Component, DamagedFile>> damaged;
};

// The check, with the updater's configuration, platform and lines (the updater is set to write
// nothing for it and stays so). Its lines: the summary, each damaged file, the server's failure.
InstallationHealth check_installation(Updater &updater);

} // namespace vesk
