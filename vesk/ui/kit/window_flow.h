// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

namespace vesk {

// What the window shows: the home page or the pages of one flow.
enum class WindowFlow { home, install, update, uninstall };

} // namespace vesk
