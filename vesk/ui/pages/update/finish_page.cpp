// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/update/finish_page.h"

namespace vesk::pages::update {

FinishPage::FinishPage(std::function<void()> launch_product)
    : FlowFinishPage(QStringLiteral("Pictoriva Updated Successfully!"), std::move(launch_product))
{ }

void FinishPage::set_success_text(const QString &message)
{
    status_panel->setText(message);
}

} // namespace vesk::pages::update
