// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/update/error_page.h"

namespace vesk::pages::update {

ErrorPage::ErrorPage(const Configuration &configuration)
    : FlowErrorPage(tr("Update Failed"), configuration)
{ }

} // namespace vesk::pages::update
