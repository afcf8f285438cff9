// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The parts of the macOS sequences that differ from the others: what writes to system locations
// (the bundle in the applications folder, the shared component folder) goes into one script of
// shell lines that osascript runs once with administrator rights, after the system has asked the
// user; the installer copy in the user's own binaries folder needs no rights.

#include "vesk/engine/core/outcome.h"
#include "vesk/engine/run/run_context.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vesk::steps {

// The texts of the privileged script of a flow.
struct ElevatedScriptTexts
{
    QString prompt = {}; // shown by the system's password dialog
    // The diagnostic lines' texts: information, except the two error prefixes.
    QString requesting_line = {}; // "Requesting administrator privileges for ..."
    QString success_line = {}; // "Successfully completed all admin ... tasks"
    QString failed_prefix = {}; // "Admin ... failed: " + the error text
    QString cancelled_message = {}; // the user refused
    QString failure_prefix = {}; // "... failed: " + the error text
    QString error_prefix = {}; // "Error during admin ...: " + the error text
    QString invalid_path_message = {}; // empty: the violated rule itself is the message
    QString nothing_to_do_line = {}; // empty: an empty script is run like any other
};

// Checks that the executable folder is a bundle (".app"), then runs the lines that
// build_commands returns (called after the check). A failure's message says why (the user
// refused, the script failed).
Outcome<> run_elevated_script(const RunContext &run,
                              const std::function<QStringList()> &build_commands,
                              const ElevatedScriptTexts &texts);

// One shell word that the shell takes literally, whatever the text holds.
QString shell_word(const QString &text);

// The installer copy of the binaries archive goes before the new one is extracted, and is made
// runnable after.
void remove_installer_copy(const RunContext &run);
void make_installer_copy_runnable(const RunContext &run);

} // namespace vesk::steps
