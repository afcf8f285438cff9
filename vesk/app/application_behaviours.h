// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

namespace vesk {

class VeskApplicationBehaviours
{
public:
    // Sets the high-DPI application attributes that the running Qt still has; call before the
    // application object exists.
    static void enable_high_dpi_scaling();
};

} // namespace vesk
