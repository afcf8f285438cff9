// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// What the distribution server publishes: the versions file, read only once it is known to be
// the publisher's (with a release key in the build: its detached signature verifies before a
// byte of it is parsed, and its serial is not below the highest this machine has accepted), with
// the section of one system and the integrity records of the archives.

#include "vesk/config/config.h"
#include "vesk/engine/release/release_integrity.h"
#include "vesk/engine/release/versions_file.h"
#include "vesk/support/diagnostics.h"

#include <optional>
#include <stop_token>

namespace vesk {

struct Release
{
    VersionSection section; // the system's lists of versions
    release::ReleaseIntegrity integrity; // sizes and digests of the archives, the serial
};

class ReleaseCatalog
{
public:
    ReleaseCatalog(const Configuration &configuration, DiagnosticSink &diagnostics);

    // The release for a system; nullopt after "[ERROR]: Error getting the latest version: "
    // followed by the reason. A stop request ends the fetch wherever it waits.
    std::optional<Release> fetch(TargetOs os, std::stop_token stop = {}) const;

private:
    const Configuration &configuration_;
    DiagnosticSink &diagnostics_;
};

} // namespace vesk
