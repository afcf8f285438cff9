// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// A component's archive: downloaded, extracted over what an earlier version left, and removed
// once the run no longer needs it.

#include "vesk/engine/core/outcome.h"
#include "vesk/engine/run/run_context.h"
#include "vesk/engine/run/sequence.h"
#include "vesk/engine/steps/folders.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vesk::steps {

// Downloads a component's archive of run.versions to run.archive_path. An error on the way
// counts as a failed download (after its diagnostic line).
Outcome<> download_component(const RunContext &run, Component component);

// What an extraction replaces, and how.
struct ExtractRule
{
    LayoutFolder destination;
    // A folder removed as a whole before extracting (none: nullptr), when it exists: the
    // destination itself or a folder below it.
    LayoutFolder replaced = nullptr;
    // The destination is not the product's alone: the install directory, by default the
    // publisher's folder, may hold the publisher's other products and the user's files. Of what
    // is there, only the replaced folder goes as a whole; elsewhere only the files the archive
    // names and those that the previous installed-file record names and that are still as
    // recorded, never a folder. Otherwise the archive's top-level entries go as a whole.
    bool shared_destination = false;
    bool create_destination = false;
    // A failed extraction must leave the previous files working: what the new files replace is
    // moved aside (renamed within its parent) instead of deleted, and removed only once the
    // extraction has succeeded; on failure what the attempt made is removed and the previous
    // files are moved back.
    bool keep_previous_until_done = false;
};

// What a component's new files replace below its destination.
struct Replacement
{
    // The replaced folder of the rule when it is there; empty otherwise.
    std::filesystem::path replaced;
    // What is there now and goes: the replaced folder, then what is at the places of the new
    // files, then (in a shared destination) the recorded files still in place.
    std::vector<std::filesystem::path> previous;
    // Where the new files go, "/"-separated below the destination: each a unit put in place or
    // removed again as a whole (the top-level entries; in a shared destination the replaced
    // folder's entry and each file outside it).
    std::vector<std::string> placed;
    // In a shared destination, the folder members outside the replaced folder.
    std::vector<std::string> folders;
    // In a shared destination, whether members lie outside the replaced folder.
    bool beyond_replaced = false;
};

// The folder a rule replaces as a whole in this run's layout, as a path of the host; empty when
// the rule names none or it is not there.
std::filesystem::path replaced_folder(const RunContext &run, const ExtractRule &rule);
// What an archive's members (paths as the extraction names them, in member order) replace
// under the rule; the previous files of a shared destination are run.recorded_files.
Replacement replacement_of(const RunContext &run, Component component, const ExtractRule &rule,
                           const std::vector<MemberPath> &members);
// The safe replacement of earlier files (ExtractRule::keep_previous_until_done): each of
// replacement.previous is moved aside, put_in_place puts the new files there; when it fails,
// what it made (the replaced folder, the placed paths, folders made for them) is removed and the
// previous files come back. Folders that the removed previous files leave empty go too. True
// when put_in_place succeeded.
bool replace_keeping_previous(const RunContext &run, const QString &destination,
                              const Replacement &replacement, bool create_destination,
                              const std::function<bool()> &put_in_place);
// Extracts a component's downloaded archive (deleting it after success).
Outcome<> extract_component(const RunContext &run, Component component, const ExtractRule &rule);

// The two as steps of a flow's table; the extraction step records the installed files
// (run.installed_files) once it has succeeded.
sequence::Step download_step(Component component);
sequence::Step extract_step(Component component, ExtractRule rule);

// The previous copies that replacements left beside the product's files because they could not
// be removed yet (a file in use: the running installer copy, on Windows): in the component and
// binaries folders any, in the install directory only those of the application's folder and of
// the files the application's records (previous and new) name there.
std::vector<std::filesystem::path> previous_copies(const RunContext &run);
// Removes them, never following a link inside; one that still cannot go only warns.
void remove_previous_copies(const RunContext &run);

// Deletes the downloaded archives that are still there; a failure only warns.
void remove_archives(const RunContext &run);

} // namespace vesk::steps
