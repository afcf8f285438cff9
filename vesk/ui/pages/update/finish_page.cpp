// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/update/finish_page.h"

#include "vesk/config/config.h"

namespace vesk::pages::update {

// The title names the application through VeskText::APP_NAME; the launch callback is moved into
// the base page together with the configuration.
FinishPage::FinishPage(std::function<void()> launch_product, const Configuration &configuration)
    : FlowFinishPage(tr("%1 Updated Successfully!").arg(VeskText::APP_NAME),
                     std::move(launch_product), configuration)
{ }

void FinishPage::set_success_text(const QString &message)
{
    // UpdatePageManager::show_finish_page calls this right after bringing the page to the front,
    // with a message the linker has already translated.
    set_text(message);
}

} // namespace vesk::pages::update
