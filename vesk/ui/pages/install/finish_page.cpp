// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/install/finish_page.h"

#include "vesk/config/config.h"

namespace vesk::pages::install {

// The title names the product through VeskText::APP_NAME; launch_product is moved into the base,
// and the install page manager builds it as a call to the installer's launch_application.
FinishPage::FinishPage(std::function<void()> launch_product, const Configuration &configuration)
    : FlowFinishPage(tr("%1 Installed Successfully!").arg(VeskText::APP_NAME),
                     std::move(launch_product), configuration)
{ }

} // namespace vesk::pages::install
