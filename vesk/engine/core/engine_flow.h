// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The three flows of the engine, by name.

#include <QString>

namespace vesk {

enum class EngineFlow { install, update, uninstall };

// The flow's word, as the command line and the logs spell it.
inline QString engine_flow_name(EngineFlow flow)
{
    switch (flow) {
    case EngineFlow::install:
        return QStringLiteral("install");
    case EngineFlow::update:
        return QStringLiteral("update");
    case EngineFlow::uninstall:
        break;
    }
    return QStringLiteral("uninstall");
}

} // namespace vesk
