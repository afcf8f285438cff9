// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/update/error_page.h"

namespace vesk::pages::update {

ErrorPage::ErrorPage() : FlowErrorPage(tr("Update Failed")) { }

} // namespace vesk::pages::update
