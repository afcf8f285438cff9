// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The command line's help in a window: an installer started from Explorer, a shortcut or a
// desktop entry has no console, so what it prints reaches no one.

#include <QDialog>
#include <QString>

#include <memory>

namespace vesk {

// The window, not shown yet: the text read-only in a fixed-pitch font and a Close button, as
// large as the text needs within the screen's available area (it scrolls where the screen is
// smaller).
std::unique_ptr<QDialog> make_help_window(const QString &text);

// Whether this process can open a window at all: on Windows and macOS always; elsewhere when a
// display server is named (a terminal over SSH has none, and Qt would end the process).
bool can_show_windows();

} // namespace vesk
