// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/install/finish_page.h"

namespace vesk::pages::install {

FinishPage::FinishPage(std::function<void()> launch_product)
    : FlowFinishPage(QStringLiteral("Pictoriva Installed Successfully!"), std::move(launch_product))
{ }

} // namespace vesk::pages::install
