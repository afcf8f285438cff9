// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/ui/pages/end_pages.h"

namespace vesk::pages::install {

// Failure: "Installation Failed" and the run's message; both buttons end the application.
class ErrorPage : public FlowErrorPage
{
    Q_OBJECT
public:
    explicit ErrorPage(const Configuration &configuration);
};

} // namespace vesk::pages::install
