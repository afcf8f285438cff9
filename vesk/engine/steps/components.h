// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// A component's archive: downloaded, extracted over what an earlier version left, and removed
// once the run no longer needs it.

#include "vesk/engine/run/outcome.h"
#include "vesk/engine/run/run_context.h"
#include "vesk/engine/run/sequence.h"
#include "vesk/engine/steps/folders.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace vesk::steps {

// Downloads a component's archive of run.versions to run.archive_path. An error on the way
// counts as a failed download (after its diagnostic line).
Outcome<> download_component(const RunContext &run, Component component);

// What an extraction replaces, and how.
struct ExtractRule
{
    LayoutFolder destination;
    // A folder removed as a whole before extracting (none: nullptr); only when it exists and,
    // with only_if_named_publisher, only when it is a folder of the publisher's own name.
    LayoutFolder replaced = nullptr;
    bool only_if_named_publisher = false;
    bool create_destination = false;
    // A failed extraction must leave the previous files working: the replaced folder and the
    // archive's top-level entries already in the destination are moved aside (renamed within
    // their parent) instead of deleted, and removed only once the extraction has succeeded; on
    // failure the partial extraction is removed and they are moved back.
    bool keep_previous_until_done = false;
};
// The folder a rule replaces as a whole in this run's layout; empty when none.
QString replaced_folder(const RunContext &run, const ExtractRule &rule);
// The safe replacement of earlier files (ExtractRule::keep_previous_until_done): `replaced`
// (when not empty) and each of `entries` (top-level names below destination) that is there are
// moved aside, put_in_place puts the new files there; when it fails, what it made is removed and
// the previous files come back. True when put_in_place succeeded.
bool replace_keeping_previous(const RunContext &run, const QString &destination,
                              const QString &replaced, bool create_destination,
                              const std::vector<QString> &entries,
                              const std::function<bool()> &put_in_place);
// Extracts a component's downloaded archive (deleting it after success).
Outcome<> extract_component(const RunContext &run, Component component, const ExtractRule &rule);

// The two as steps of a flow's table; the extraction step records the installed files
// (run.installed_files) once it has succeeded.
sequence::Step download_step(Component component);
sequence::Step extract_step(Component component, ExtractRule rule);

// The previous copies that replacements left beside the product's files because they could not
// be removed yet (a file in use: the running installer copy, on Windows).
std::vector<std::filesystem::path> previous_copies(const RunContext &run);
// Removes them, never following a link inside; one that still cannot go only warns.
void remove_previous_copies(const RunContext &run);

// Deletes the downloaded archives that are still there; a failure only warns.
void remove_archives(const RunContext &run);

} // namespace vesk::steps
