// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/ui/pages/end_pages.h"

namespace vesk::pages::install {

// Success: Launch starts the installed product, both buttons end the application.
class FinishPage : public FlowFinishPage
{
    Q_OBJECT
public:
    FinishPage(std::function<void()> launch_product, const Configuration &configuration);
};

} // namespace vesk::pages::install
