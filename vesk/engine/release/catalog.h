// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// What the distribution server publishes: the versions file, read only once it is known to be
// the publisher's (with a release key in the build: its detached signature verifies before a
// byte of it is parsed, it has not expired, and its serial is not below the highest this
// machine has accepted), with the section of one system and the integrity records of the
// archives.
//
// Mirrors: every mirror of the configuration is asked, in order. One that is down, answers
// with an error or offers a file that does not verify (or has expired) is skipped with a line
// naming it; of the files that verify, the one with the highest serial wins (the first of
// equal ones), so a mirror that lags behind, or keeps offering an old release on purpose,
// cannot hold back the others. With more than one mirror a stall is not tried again: the
// stalled mirror costs its stall once, and the run's downloads ask it last.

#include "vesk/config/config.h"
#include "vesk/engine/core/network_health.h"
#include "vesk/engine/core/outcome.h"
#include "vesk/engine/release/release_integrity.h"
#include "vesk/engine/release/release_rollout.h"
#include "vesk/engine/release/versions_file.h"
#include "vesk/support/diagnostics.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

namespace vesk {

struct Release
{
    VersionSection section; // the system's lists of versions
    release::ReleaseIntegrity integrity; // sizes and digests of the archives, the serial
    release::ReleaseRollout rollout; // the system's shares and withdrawn versions
};

class ReleaseCatalog
{
public:
    // Seconds since 1970, UTC.
    using Clock = std::function<std::int64_t()>;

    // clock: the system's unless a test gives its own.
    ReleaseCatalog(const Configuration &configuration, DiagnosticSink &diagnostics,
                   Clock clock = {});

    // The release for a system; a failure (the reason its message) after the error line "Error
    // getting the latest version: " followed by the reason. A stop request ends the fetch wherever
    // it waits. network: the run's, which learns here which mirrors failed and whether a proxy did
    // (none: nobody keeps it).
    Outcome<Release> fetch(TargetOs os, std::stop_token stop = {},
                           NetworkHealth *network = nullptr) const;
    // Whether a higher serial is recorded as accepted on this machine (by default); a check
    // that writes nothing compares it without recording it.
    void set_record_serial(bool record) { record_serial_ = record; }

private:
    const Configuration &configuration_;
    DiagnosticSink &diagnostics_;
    Clock clock_;
    bool record_serial_ = true;
};

} // namespace vesk
