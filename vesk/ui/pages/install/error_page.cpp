// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/install/error_page.h"

namespace vesk::pages::install {

ErrorPage::ErrorPage() : FlowErrorPage(tr("Installation Failed")) { }

} // namespace vesk::pages::install
