// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "launcher_core.h"

namespace vesk::launcher {

// The whole launcher: returns the exit status of the process (the child's, in the parent).
int run_launcher(int argc, os_char **argv);

} // namespace vesk::launcher
