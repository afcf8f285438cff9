// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

namespace vesk::pageUninstall {

class UninstallPage;

class UninstallPageManager
{
public:
    UninstallPage *uninstall_page = nullptr;
};

} // namespace vesk::pageUninstall
