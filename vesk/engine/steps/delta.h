// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// A component updated by the members of its archive that changed: the new archive's member
// manifest (checked against its record in the signed versions file) against the installed-file
// record, only the changed or missing members fetched with range requests, each checked against
// its SHA-256 as it is inflated, the new component built beside the old one from those members
// plus the unchanged installed files, then put in place with the same move-aside, swap and
// restore as an extraction. Whenever any of that cannot be done, a diagnostic line says why and
// the caller fetches the whole archive instead.

#include "vesk/engine/installed/installed_files.h"
#include "vesk/engine/run/run_context.h"
#include "vesk/engine/steps/components.h"

#include <optional>

namespace vesk::steps {

enum class DeltaOutcome {
    applied, // the new component is in place and recorded in run.installed_files
    whole_archive, // nothing changed on disk; the whole archive is to be fetched
    cancelled, // nothing changed on disk; the run was cancelled
};

// `installed`: the component's installed-file record (none: the whole archive is fetched).
DeltaOutcome update_by_members(RunContext &run, Component component, const ExtractRule &rule,
                               const std::optional<InstalledFiles> &installed);

} // namespace vesk::steps
