// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The installer's command line. Without /quiet the window opens and only the words "update" and
// "uninstall" count (whole words, case-sensitive, "update" winning; everything else is ignored),
// plus /log, /proxy and /noproxy. With /quiet a flow runs without any window: /quiet alone
// uninstalls (the uninstall entry's quiet command), /quiet install [/dir <path>], /quiet update,
// /quiet uninstall, and /quiet check, which changes nothing and says with its exit status whether
// the installation is whole and current. A quiet command line holds nothing else: any other word or
// switch makes it invalid. In every mode /proxy <proxy> sends every request through that proxy and
// /noproxy through none, instead of the user's own proxy settings.

#include "vesk/config/config.h"
#include "vesk/engine/run/reporter.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vesk {

// The exit statuses of Windows Installer, which deployment tools read.
namespace exit_code {
inline constexpr int success = 0;
inline constexpr int cancelled = 1602;
inline constexpr int fatal_error = 1603;
inline constexpr int another_installation_in_progress = 1618;
inline constexpr int invalid_command_line = 1639;
// /quiet check: below 256, so that Linux and macOS, which keep eight bits, give the same codes,
// and apart from the codes above in their eight-bit forms (66, 67, 82, 103) and the launcher's
// own (1, 2).
inline constexpr int installation_damaged = 10;
inline constexpr int update_offered = 11;
inline constexpr int server_unreachable = 12;
} // namespace exit_code

struct CommandLine
{
    bool quiet = false;
    bool help = false;
    EngineFlow flow = EngineFlow::uninstall; // quiet runs only
    bool check = false; // /quiet check: no flow runs
    std::optional<QString> install_directory; // /dir, quiet installs only
    std::optional<QString> log_path; // /log
    ProxySetting proxy; // /proxy, /noproxy; else the user's own settings
    // Why a quiet command line cannot run (exit status invalid_command_line); empty when it can.
    QString error;
};

// arguments: the command line without the program itself.
CommandLine parse_command_line(const QStringList &arguments);

// What --help prints.
QString command_line_help();

// The arguments as the run's log shows them: the password of a /proxy value hidden.
QStringList arguments_for_log(const QStringList &arguments);

} // namespace vesk
