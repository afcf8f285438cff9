// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/steps/components.h"

#include "vesk/engine/steps/disk.h"
#include "vesk/platform/files.h"
#include "vesk/support/files.h"
#include "vesk/support/host_path.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

namespace vesk::steps {

namespace fs = std::filesystem;

namespace {

// A name beside path, in the same parent, that is not taken: ".<name>.previous", then
// ".<name>.previous-2", ... A rename there never crosses a file system.
fs::path aside_path(const fs::path &path)
{
    // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict overlap for
    // "." + std::string&& (its bug 105329), which the Windows release build turns into an error.
    std::string stem = ".";
    stem += utf8_path(path.filename());
    stem += ".previous";
    for (int attempt = 1;; ++attempt) {
        fs::path candidate = path.parent_path()
            / host_path_from_utf8(attempt == 1 ? stem : stem + "-" + std::to_string(attempt));
        std::error_code error;
        if (!fs::exists(fs::symlink_status(candidate, error)))
            return candidate;
    }
}

// Whether entry is a name that aside_path gives to a copy of `name` (of any name when empty).
bool is_previous_copy(const std::string &entry, const std::string &name)
{
    static const std::string suffix = ".previous";
    const std::size_t at = entry.rfind(suffix);
    if (entry.size() < 2 || entry.front() != '.' || at == std::string::npos || at < 2)
        return false;
    const std::string number = entry.substr(at + suffix.size());
    if (!number.empty()
        && (number.size() < 2 || number.front() != '-'
            || !std::all_of(number.begin() + 1, number.end(),
                            [](char c) { return c >= '0' && c <= '9'; })))
        return false;
    const std::string of = entry.substr(1, at - 1);
    return name.empty() ? !of.empty() : of == name;
}

bool is_within(const fs::path &path, const fs::path &folder)
{
    const fs::path normal_path = path.lexically_normal();
    const fs::path normal_folder = folder.lexically_normal();
    return std::mismatch(normal_folder.begin(), normal_folder.end(), normal_path.begin(),
                         normal_path.end())
               .first
        == normal_folder.end();
}

QString text_of(const fs::path &path)
{
    return QString::fromStdString(utf8_path(path));
}

bool entry_exists(const fs::path &path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Names equal ignoring case are one file there.
bool folds_case(const RunContext &run)
{
    return run.on(TargetOs::Windows) || run.on(TargetOs::Darwin);
}

// Whether the "/"-separated path is `folder` or lies below it.
bool path_within(const std::string &path, const std::string &folder, bool fold_case)
{
    const auto key = [fold_case](const std::string &text) {
        return fold_case ? QString::fromStdString(text).toCaseFolded().toStdString() : text;
    };
    const std::string p = key(path);
    const std::string f = key(folder);
    return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/');
}

// The folder's name below the destination ("Pictoriva"): empty for the destination itself,
// nullopt for a folder elsewhere. Both are paths of the layout, joined as it joins them.
std::optional<std::string> path_below(const RunContext &run, const QString &folder,
                                      const QString &destination)
{
    if (folder == destination)
        return std::string();
    const QString name = last_path_component(folder);
    if (name.isEmpty() || run.join({destination, name}) != folder)
        return std::nullopt;
    return name.toStdString();
}

fs::path below(const fs::path &folder, const std::string &path)
{
    return folder / host_path_from_utf8(path);
}

struct MovedAside
{
    fs::path original;
    fs::path aside;
};

void move_back(const RunContext &run, const std::vector<MovedAside> &moved)
{
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        std::error_code error;
        fs::create_directories(it->original.parent_path(), error);
        fs::rename(it->aside, it->original, error);
        if (error)
            run.error("Could not restore " + text_of(it->original) + " from " + text_of(it->aside)
                      + ": " + QString::fromStdString(error.message()));
        else
            run.info("Restored " + text_of(it->original));
    }
}

// The folders below destination that putting the replacement's files in place would make:
// those missing now on the way to a placed path or a folder member, deepest first.
std::vector<fs::path> folders_to_be_made(const fs::path &destination,
                                         const Replacement &replacement)
{
    std::set<fs::path> missing;
    const auto add_missing = [&](fs::path folder) {
        for (; folder != destination && is_within(folder, destination) && folder.has_relative_path()
             && !entry_exists(folder);
             folder = folder.parent_path())
            missing.insert(folder);
    };
    for (const std::string &path : replacement.placed)
        add_missing(below(destination, path).parent_path());
    for (const std::string &folder : replacement.folders)
        add_missing(below(destination, folder));
    std::vector<fs::path> deepest_first(missing.begin(), missing.end());
    std::sort(deepest_first.begin(), deepest_first.end(), [](const fs::path &a, const fs::path &b) {
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    return deepest_first;
}

} // namespace

fs::path replaced_folder(const RunContext &run, const ExtractRule &rule)
{
    if (!rule.replaced)
        return {};
    const QString folder = run.layout.*rule.replaced;
    const QString destination = run.layout.*rule.destination;
    // Below the destination, the folder is where the extraction puts that entry.
    const std::optional<std::string> relative = path_below(run, folder, destination);
    const fs::path path = relative
        ? (relative->empty() ? host_path(destination) : below(host_path(destination), *relative))
        : host_path(folder);
    return entry_exists(path) ? path : fs::path();
}

Replacement replacement_of(const RunContext &run, Component component, const ExtractRule &rule,
                           const std::vector<MemberPath> &members)
{
    const fs::path destination = host_path(run.layout.*rule.destination);
    const bool fold_case = folds_case(run);
    Replacement replacement;
    replacement.replaced = replaced_folder(run, rule);
    if (!replacement.replaced.empty())
        replacement.previous.push_back(replacement.replaced);
    // The replaced folder's entry below the destination, when it is one.
    const std::optional<std::string> replaced_entry = rule.replaced
        ? path_below(run, run.layout.*rule.replaced, run.layout.*rule.destination)
        : std::nullopt;
    const auto in_replaced = [&](const std::string &path) {
        return replaced_entry
            && (replaced_entry->empty() || path_within(path, *replaced_entry, fold_case));
    };
    const auto place = [&](const std::string &path) {
        if (path.empty()
            || std::find(replacement.placed.begin(), replacement.placed.end(), path)
                != replacement.placed.end())
            return;
        replacement.placed.push_back(path);
        const fs::path at = below(destination, path);
        const bool covered
            = std::any_of(replacement.previous.begin(), replacement.previous.end(),
                          [&at](const fs::path &previous) { return is_within(at, previous); });
        if (!covered && entry_exists(at))
            replacement.previous.push_back(at);
    };
    for (const MemberPath &member : members) {
        if (!rule.shared_destination) {
            place(member.path.substr(0, member.path.find('/')));
        } else if (in_replaced(member.path)) {
            place(*replaced_entry);
        } else if (member.folder) {
            replacement.beyond_replaced = true;
            replacement.folders.push_back(member.path);
        } else {
            replacement.beyond_replaced = true;
            place(member.path);
        }
    }
    if (rule.shared_destination) {
        const auto recorded = run.recorded_files.find(component);
        if (recorded != run.recorded_files.end()) {
            for (const std::string &path : recorded_files_in_place(destination, recorded->second)) {
                const fs::path at = below(destination, path);
                if (!in_replaced(path)
                    && std::find(replacement.previous.begin(), replacement.previous.end(), at)
                        == replacement.previous.end())
                    replacement.previous.push_back(at);
            }
        }
    }
    return replacement;
}

bool replace_keeping_previous(const RunContext &run, const QString &destination,
                              const Replacement &replacement, bool create_destination,
                              const std::function<bool()> &put_in_place)
{
    const fs::path destination_path = host_path(destination);
    std::vector<MovedAside> moved;
    for (const fs::path &target : replacement.previous) {
        const fs::path aside = aside_path(target);
        std::error_code error;
        fs::rename(target, aside, error);
        if (error) {
            run.error("Could not move " + text_of(target)
                      + " aside: " + QString::fromStdString(error.message()));
            move_back(run, moved);
            return false;
        }
        run.info("Moved " + text_of(target) + " aside to " + text_of(aside));
        moved.push_back({target, aside});
    }

    if (create_destination)
        create_directory(destination, run.diagnostics);
    const std::vector<fs::path> made_folders = folders_to_be_made(destination_path, replacement);
    if (put_in_place()) {
        // A previous file still in use (the running installer copy, on Windows) cannot go
        // yet; the next update run removes it (remove_previous_copies).
        for (const MovedAside &entry : moved) {
            const platform::Result removed = platform::remove_tree(utf8_path(entry.aside));
            if (!removed) {
                run.warning("The previous " + text_of(entry.original)
                            + " could not be removed and stays as " + text_of(entry.aside)
                            + " until the next update: " + QString::fromStdString(removed.error));
                continue;
            }
            remove_empty_folders_above(entry.original, destination_path);
        }
        return true;
    }

    // Whatever the failed attempt created goes, then the previous files come back.
    std::vector<fs::path> partial;
    if (!replacement.replaced.empty())
        partial.push_back(replacement.replaced);
    for (const std::string &path : replacement.placed)
        partial.push_back(below(destination_path, path));
    for (const fs::path &path : partial) {
        const platform::Result removed = platform::remove_tree(utf8_path(path));
        if (!removed)
            run.error("Could not remove the partial extraction " + text_of(path) + ": "
                      + QString::fromStdString(removed.error));
    }
    for (const fs::path &folder : made_folders) {
        std::error_code error;
        if (fs::is_directory(fs::symlink_status(folder, error)) && fs::is_empty(folder, error))
            fs::remove(folder, error);
    }
    move_back(run, moved);
    return false;
}

namespace {

// The paths of an archive's members, read before its extraction (which deletes it).
std::vector<MemberPath> paths_of(const RunContext &run, const QString &zip_path)
{
    Outcome<std::vector<MemberPath>> paths = run.extractor.member_paths(zip_path);
    return paths ? std::move(paths.value()) : std::vector<MemberPath> {};
}

void record_extracted_files(RunContext &run, Component component, const ExtractRule &rule,
                            const std::vector<MemberPath> &members, const KnownDigests &digests)
{
    std::vector<std::string> files;
    for (const MemberPath &member : members) {
        if (!member.folder)
            files.push_back(member.path);
    }
    try {
        run.installed_files[component]
            = record_installed_files(host_path(run.layout.*rule.destination), files, digests);
    } catch (const std::exception &error) {
        // Without a record the next update fetches the whole archive; nothing else changes.
        run.installed_files[component] = {};
        run.warning("Could not record the installed files: " + QString::fromUtf8(error.what()));
    }
}

// Removes what a shared destination's new files replace before they are extracted: the
// replaced folder as a whole, then file by file, and the folders those leave empty. A failure
// is said and the extraction goes on, as after a failed cleaning.
void remove_previous(const RunContext &run, const ExtractRule &rule, const Replacement &replacement)
{
    const QString destination = run.layout.*rule.destination;
    const fs::path destination_path = host_path(destination);
    for (const fs::path &previous : replacement.previous) {
        if (previous == replacement.replaced) {
            delete_directory(text_of(previous), run.diagnostics);
            continue;
        }
        run.info("Deleting " + text_of(previous.lexically_relative(destination_path)) + " from "
                 + destination);
        if (const platform::Result removed = platform::remove_tree(utf8_path(previous)); !removed) {
            run.error("An error occurred while trying to delete " + text_of(previous) + ": "
                      + QString::fromStdString(removed.error));
            run.error(QStringLiteral("Failed to clean the extract path."));
            continue;
        }
        remove_empty_folders_above(previous, destination_path);
    }
}

} // namespace

Outcome<> download_component(const RunContext &run, Component component)
{
    const std::optional<QString> &version = component_version(run.versions, component);
    if (!version) {
        run.error("Error downloading " + component_info(component).archive_type
                  + ": no version to download");
        return Failure {};
    }
    const QString target = run.archive_path(component);
    Outcome<> downloaded = Failure {};
    try {
        const DownloadRequest request {
            archive_urls(run.configuration.server.mirrors, component, *version, run.os), target,
            archive_record(run.integrity, component, *version, run.os)};
        downloaded = run.downloader.download(request, run.events);
    } catch (const std::exception &thrown) {
        downloaded = Failure {{}, QString::fromUtf8(thrown.what())};
    }
    if (downloaded)
        return done();
    // A failure without a message has said why already.
    const Failure &failure = downloaded.failure();
    if (!failure.message.isEmpty())
        run.error("Error downloading " + last_path_component(target) + ": " + failure.message);
    if (failure.disk_full)
        return disk_full_failure(run, target, last_path_component(target));
    return Failure {};
}

namespace {

// What an extraction under the rule may write. After the cleaning step every entry the archive
// names at the top of a destination of the product's own is the extraction's; in a shared
// destination only the replacement's places are, and the folders made on the way to them.
ExtractionWrites writes_of(const RunContext &run, const QString &zip_path, const ExtractRule &rule,
                           const Replacement &replacement)
{
    const QString destination = run.layout.*rule.destination;
    const fs::path destination_path = host_path(destination);
    ExtractionWrites writes;
    writes.destination_made = !path_exists(destination);
    if (rule.shared_destination) {
        for (const std::string &path : replacement.placed)
            writes.entries.push_back(below(destination_path, path));
        writes.made_folders = folders_to_be_made(destination_path, replacement);
    } else if (const Outcome<ZipListing> listing = run.extractor.listing(zip_path)) {
        for (const auto &[name, kind] : listing.value())
            writes.entries.push_back(destination_path / host_path(name));
    }
    return writes;
}

// The digests of the files the extraction wrote, or the step's failure.
Outcome<KnownDigests> extract_members(const RunContext &run, Component component,
                                      const ExtractRule &rule,
                                      const std::vector<MemberPath> &members)
{
    // A cancelled run replaces nothing: the previous files stay as they are.
    if (run.control.is_cancelled())
        return Failure {};
    const QString zip_path = run.archive_path(component);
    const QString destination = run.layout.*rule.destination;
    const Replacement replacement = replacement_of(run, component, rule, members);
    // In a shared destination nothing is cleaned by the listing: what goes is the replacement's.
    const Cleaning cleaning
        = rule.shared_destination ? Cleaning::none : Cleaning::top_level_entries;
    std::optional<Outcome<Extracted>> extracted;
    const auto extract = [&] {
        extracted = run.extractor.extract(zip_path, destination, true, run.events, cleaning);
        return static_cast<bool>(*extracted);
    };
    const auto out_of_space = [&] {
        return extracted && !*extracted && extracted->failure().disk_full;
    };
    if (rule.keep_previous_until_done) {
        if (replace_keeping_previous(run, destination, replacement, rule.create_destination,
                                     extract))
            return extracted->value().digests;
        // replace_keeping_previous has removed the partial extraction already.
        return run.control.is_cancelled()
            ? Failure {}
            : failed_extraction(run, component, destination, std::nullopt, out_of_space());
    }
    // Known before the extraction: what it may write, to be removed again when it fails.
    const ExtractionWrites writes = writes_of(run, zip_path, rule, replacement);
    if (rule.shared_destination)
        remove_previous(run, rule, replacement);
    else if (!replacement.replaced.empty())
        delete_directory(text_of(replacement.replaced), run.diagnostics);
    if (rule.create_destination)
        create_directory(destination, run.diagnostics);
    if (extract())
        return extracted->value().digests;
    if (run.control.is_cancelled())
        return Failure {};
    return failed_extraction(run, component, destination, writes, out_of_space());
}

} // namespace

Outcome<> extract_component(const RunContext &run, Component component, const ExtractRule &rule)
{
    if (run.control.is_cancelled())
        return Failure {};
    // Only a replacement file by file, or one that keeps the previous files, needs the members.
    const bool by_members = rule.shared_destination || rule.keep_previous_until_done;
    const Outcome<KnownDigests> extracted = extract_members(
        run, component, rule,
        by_members ? paths_of(run, run.archive_path(component)) : std::vector<MemberPath> {});
    if (!extracted)
        return extracted.failure();
    return done();
}

sequence::Step download_step(Component component)
{
    return [component](RunContext &run) {
        return download_component(run, component);
    };
}

sequence::Step extract_step(Component component, ExtractRule rule)
{
    return [component, rule = std::move(rule)](RunContext &run) -> Outcome<> {
        // Listed before the extraction: the archive is deleted once it has succeeded.
        const std::vector<MemberPath> members = run.control.is_cancelled()
            ? std::vector<MemberPath> {}
            : paths_of(run, run.archive_path(component));
        const Outcome<KnownDigests> extracted = extract_members(run, component, rule, members);
        if (!extracted)
            return extracted.failure();
        record_extracted_files(run, component, rule, members, extracted.value());
        return done();
    };
}

std::vector<std::filesystem::path> previous_copies(const RunContext &run)
{
    std::vector<fs::path> found;
    const auto look_in = [&found](const fs::path &folder, const std::string &name) {
        std::error_code error;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            if (is_previous_copy(utf8_path(entry->path().filename()), name))
                found.push_back(entry->path());
        }
    };
    // The install directory is not the product's alone: only copies of what the product put
    // there are its to remove. Inside the product's own folders, any.
    const fs::path install_dir = host_path(run.layout.install_dir);
    const std::string application_folder
        = last_path_component(run.layout.executable_dir).toStdString();
    if (!application_folder.empty())
        look_in(install_dir, application_folder);
    for (const auto *records : {&run.recorded_files, &run.installed_files}) {
        const auto record = records->find(Component::application);
        if (record == records->end())
            continue;
        for (const auto &[path, file] : record->second) {
            if (const std::optional<fs::path> at = recorded_path(install_dir, path))
                look_in(at->parent_path(), utf8_path(at->filename()));
        }
    }
    for (const QString &folder : {run.layout.component_dir, run.layout.binaries_dir})
        look_in(host_path(folder), {});
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

void remove_previous_copies(const RunContext &run)
{
    for (const fs::path &copy : previous_copies(run)) {
        const platform::Result removed = platform::remove_tree(utf8_path(copy));
        if (removed)
            run.info("Removed the previous copy " + text_of(copy));
        else
            run.warning("Could not remove the previous copy " + text_of(copy) + ": "
                        + QString::fromStdString(removed.error));
    }
}

void remove_archives(const RunContext &run)
{
    try {
        for (const Component component :
             {Component::application, Component::models, Component::binaries}) {
            const QString path = run.archive_path(component);
            if (path_exists(path))
                fs::remove(host_path(path));
        }
    } catch (const std::exception &error) {
        run.warning("Could not clean up temporary files: " + QString::fromUtf8(error.what()));
    }
}

} // namespace vesk::steps
