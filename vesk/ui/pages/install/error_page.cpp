// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/install/error_page.h"

namespace vesk::pages::install {

// Only the translated title is set here; set_error_text, set_proxy and retry_requested, which the
// install page manager uses, come from FlowErrorPage.
ErrorPage::ErrorPage(const Configuration &configuration)
    : FlowErrorPage(tr("Installation Failed"), configuration)
{ }

} // namespace vesk::pages::install
