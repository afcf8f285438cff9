// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The installation's record (the configuration file) as steps of a run.

#include "vesk/engine/core/outcome.h"
#include "vesk/engine/run/run_context.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace vesk::steps {

// An existing installation as its record describes it: the run's layout below the record's
// install directory and the installed-file record; the failure says what the record lacks.
Outcome<> read_installation(RunContext &run, const std::optional<nlohmann::ordered_json> &config);

// The record of a new installation: the run's versions and its install directory.
Outcome<> export_configuration(const RunContext &run);
// The run's versions in the record of an existing installation; every other member stays.
Outcome<> record_versions(const RunContext &run);

} // namespace vesk::steps
