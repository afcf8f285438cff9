// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// How an archive member's stored name becomes a path below the destination. The Windows
// naming rules hold on every OS, so an archive behaves the same everywhere and no name that
// Windows reads as a drive, a device, a data stream or another file's short name ever reaches
// the file system. No Qt: the Windows tree builds this unit into a test that runs under Wine.

#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct ConfinedPath
{
    // Components below the destination; empty: the member creates nothing (".", "C:", "/").
    std::vector<std::string> components;
    // Set when the name cannot be a file of the product; the whole archive is refused.
    std::string refusal;

    bool refused() const { return !refusal.empty(); }
};

// "/" and "\" both separate. Dropped: empty, "." and ".." components, trailing dots and blanks
// of every component (Windows drops them too, so "a." and "a" are the same file), and one drive
// ("C:" or "C:name") at the start. Refused: a ":" anywhere else (a drive or a data stream), a
// device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, COM and LPT with a superscript digit,
// CONIN$, CONOUT$, CLOCK$; in any case, also with an extension), a character that Windows
// does not allow in names (control characters, < > " | ? *), and an 8.3 short name ("PROGRA~1"),
// which Windows may resolve to a different, longer name.
ConfinedPath confined_path(std::string_view stored_name);

} // namespace vesk
