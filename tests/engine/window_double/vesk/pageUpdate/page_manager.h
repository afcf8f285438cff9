// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/recorder.h"

namespace vesk::pageUpdate {

class UpdatePage;

class UpdatePageManager
{
public:
    // Unlike the install manager's version, this finish call takes a message, which is appended
    // after the fixed prefix.
    void show_finish_page(const QString &message)
    {
        record(QStringLiteral("update.show_finish_page ") + message);
    }
    void show_error_page(const QString &message)
    {
        record(QStringLiteral("update.show_error_page ") + message);
    }
    // Null by default; nothing in this class sets it.
    UpdatePage *update_page = nullptr;
};

} // namespace vesk::pageUpdate
