// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The installation's record (the configuration file) as steps of a run.

#include "vesk/engine/run/outcome.h"
#include "vesk/engine/run/run_context.h"

namespace vesk::steps {

// The record of a new installation: the run's versions and its install directory.
Outcome<> export_configuration(const RunContext &run);
// The run's versions in the record of an existing installation; every other member stays.
Outcome<> record_versions(const RunContext &run);

} // namespace vesk::steps
