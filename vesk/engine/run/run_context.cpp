// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/run/run_context.h"

#include "vesk/support/run_log.h"

#include <stdexcept>

namespace vesk {

void report_status(RunEvents &events, const QString &line)
{
    run_log::write(QStringLiteral("[STATUS]: ") + line);
    events.status(line);
}

void RunContext::status(const QString &line) const
{
    report_status(events, line);
}

QString RunContext::archive_path(Component component) const
{
    const std::optional<QString> &version = component_version(versions, component);
    if (!version)
        throw std::runtime_error("no version of the "
                                 + component_info(component).archive_type.toStdString()
                                 + " is known yet");
    return join({layout.user_temp_dir, archive_file_name(component, *version)});
}

} // namespace vesk
