// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/ui/pages/end_pages.h"

namespace vesk::pages::update {

// Success, updated or already up to date: the run's message; Launch starts the product, both
// buttons end the application.
class FinishPage : public FlowFinishPage
{
    Q_OBJECT
public:
    FinishPage(std::function<void()> launch_product, const Configuration &configuration);

    void set_success_text(const QString &message);
};

} // namespace vesk::pages::update
