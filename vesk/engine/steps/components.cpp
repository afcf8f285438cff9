// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/steps/components.h"

#include "vesk/engine/steps/disk.h"
#include "vesk/platform/files.h"
#include "vesk/support/files.h"
#include "vesk/support/host_path.h"

#include <algorithm>
#include <functional>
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

struct MovedAside
{
    fs::path original;
    fs::path aside;
};

void move_back(const RunContext &run, const std::vector<MovedAside> &moved)
{
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        std::error_code error;
        fs::rename(it->aside, it->original, error);
        if (error)
            run.diagnostic("[ERROR]: Could not restore " + text_of(it->original) + " from "
                           + text_of(it->aside) + ": " + QString::fromStdString(error.message()));
        else
            run.diagnostic("[INFO]: Restored " + text_of(it->original));
    }
}

} // namespace

bool replace_keeping_previous(const RunContext &run, const QString &destination,
                              const QString &replaced, bool create_destination,
                              const std::vector<QString> &entries,
                              const std::function<bool()> &put_in_place)
{
    // What the new files would replace: the folder the rule names, and the new top-level
    // entries already in the destination.
    std::vector<fs::path> targets;
    if (!replaced.isEmpty())
        targets.push_back(host_path(replaced));
    std::vector<fs::path> new_entries;
    for (const QString &name : entries) {
        const fs::path entry = host_path(destination) / host_path(name);
        new_entries.push_back(entry);
        const bool covered
            = std::any_of(targets.begin(), targets.end(),
                          [&entry](const fs::path &target) { return is_within(entry, target); });
        std::error_code error;
        if (!covered && fs::exists(fs::symlink_status(entry, error)))
            targets.push_back(entry);
    }

    std::vector<MovedAside> moved;
    for (const fs::path &target : targets) {
        const fs::path aside = aside_path(target);
        std::error_code error;
        fs::rename(target, aside, error);
        if (error) {
            run.diagnostic("[ERROR]: Could not move " + text_of(target)
                           + " aside: " + QString::fromStdString(error.message()));
            move_back(run, moved);
            return false;
        }
        run.diagnostic("[INFO]: Moved " + text_of(target) + " aside to " + text_of(aside));
        moved.push_back({target, aside});
    }

    if (create_destination)
        create_directory(destination, run.diagnostics);
    if (put_in_place()) {
        // A previous file still in use (the running installer copy, on Windows) cannot go
        // yet; the next update run removes it (remove_previous_copies).
        for (const MovedAside &entry : moved) {
            const platform::Result removed = platform::remove_tree(utf8_path(entry.aside));
            if (!removed)
                run.diagnostic("[WARNING]: The previous " + text_of(entry.original)
                               + " could not be removed and stays as " + text_of(entry.aside)
                               + " until the next update: "
                               + QString::fromStdString(removed.error));
        }
        return true;
    }

    // Whatever the failed attempt created goes, then the previous files come back.
    std::vector<fs::path> partial = new_entries;
    if (!replaced.isEmpty())
        partial.push_back(host_path(replaced));
    for (const fs::path &path : partial) {
        const platform::Result removed = platform::remove_tree(utf8_path(path));
        if (!removed)
            run.diagnostic("[ERROR]: Could not remove the partial extraction " + text_of(path)
                           + ": " + QString::fromStdString(removed.error));
    }
    move_back(run, moved);
    return false;
}

namespace {

// The top-level entries of an archive in the form replace_keeping_previous takes them.
std::vector<QString> listed_entries(const RunContext &run, const QString &zip_path)
{
    std::vector<QString> entries;
    if (const std::optional<ZipListing> listing = run.extractor.listing(zip_path)) {
        for (const auto &[name, kind] : *listing)
            entries.push_back(name);
    }
    return entries;
}

void record_extracted_files(RunContext &run, Component component, const ExtractRule &rule,
                            const std::vector<QString> &entries)
{
    std::vector<std::string> names;
    for (const QString &entry : entries)
        names.push_back(entry.toStdString());
    try {
        run.installed_files[component] = record_installed_files(
            host_path(run.layout.*rule.destination), names, run.extractor.last_digests());
    } catch (const std::exception &error) {
        // Without a record the next update fetches the whole archive; nothing else changes.
        run.installed_files[component] = {};
        run.diagnostic("[WARNING]: Could not record the installed files: "
                       + QString::fromUtf8(error.what()));
    }
}

} // namespace

Outcome<> download_component(const RunContext &run, Component component)
{
    const std::optional<QString> &version = component_version(run.versions, component);
    QString error;
    if (!version) {
        error = QStringLiteral("no version to download");
    } else {
        try {
            const DownloadRequest request {
                archive_urls(run.configuration.server.mirrors, component, *version, run.os),
                run.archive_path(component),
                archive_record(run.integrity, component, *version, run.os)};
            if (run.downloader.download(request, run.events))
                return done();
            return Failure {};
        } catch (const DiskFullError &full) {
            run.diagnostic("[ERROR]: Error downloading " + last_path_component(full.path()) + ": "
                           + QString::fromUtf8(full.what()));
            return disk_full_failure(run, full.path(), last_path_component(full.path()));
        } catch (const std::exception &thrown) {
            error = QString::fromUtf8(thrown.what());
        }
    }
    run.diagnostic("[ERROR]: Error downloading "
                   + (version ? last_path_component(run.archive_path(component))
                              : component_info(component).archive_type)
                   + ": " + error);
    return Failure {};
}

QString replaced_folder(const RunContext &run, const ExtractRule &rule)
{
    if (!rule.replaced)
        return {};
    const QString folder = run.layout.*rule.replaced;
    if (path_exists(folder)
        && (!rule.only_if_named_publisher || last_path_component(folder) == VeskText::PUBLISHER))
        return folder;
    return {};
}

Outcome<> extract_component(const RunContext &run, Component component, const ExtractRule &rule)
{
    // A cancelled run replaces nothing: the previous files stay as they are.
    if (run.control.is_cancelled())
        return Failure {};
    const QString zip_path = run.archive_path(component);
    const QString destination = run.layout.*rule.destination;
    const QString replaced = replaced_folder(run, rule);
    bool extracted = false;
    // Made by this extraction: removed again when it fails.
    const bool destination_made = !path_exists(destination);
    if (rule.keep_previous_until_done) {
        extracted = replace_keeping_previous(
            run, destination, replaced, rule.create_destination, listed_entries(run, zip_path),
            [&] { return run.extractor.extract(zip_path, destination, true, run.events); });
    } else {
        if (!replaced.isEmpty())
            delete_directory(replaced, run.diagnostics);
        if (rule.create_destination)
            create_directory(destination, run.diagnostics);
        extracted = run.extractor.extract(zip_path, destination, true, run.events);
    }
    if (extracted)
        return done();
    if (run.control.is_cancelled())
        return Failure {};
    // replace_keeping_previous has removed the partial extraction already.
    return failed_extraction(run, component, destination, !rule.keep_previous_until_done,
                             destination_made);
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
        const std::vector<QString> entries = run.control.is_cancelled()
            ? std::vector<QString> {}
            : listed_entries(run, run.archive_path(component));
        const Outcome<> extracted = extract_component(run, component, rule);
        if (extracted)
            record_extracted_files(run, component, rule, entries);
        return extracted;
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
    // The install directory as a whole is moved aside within its parent, where only its own
    // previous copies are looked for; inside the product's folders, any.
    const fs::path install_dir = host_path(run.layout.install_dir).lexically_normal();
    const std::string install_name = utf8_path(install_dir.filename());
    if (!install_name.empty())
        look_in(install_dir.parent_path(), install_name);
    for (const QString &folder :
         {run.layout.install_dir, run.layout.component_dir, run.layout.binaries_dir})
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
            run.diagnostic("[INFO]: Removed the previous copy " + text_of(copy));
        else
            run.diagnostic("[WARNING]: Could not remove the previous copy " + text_of(copy) + ": "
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
        run.diagnostic("[WARNING]: Could not clean up temporary files: "
                       + QString::fromUtf8(error.what()));
    }
}

} // namespace vesk::steps
