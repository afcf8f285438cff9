// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/support/files.h"

#include "vesk/platform/files.h"
#include "vesk/support/host_path.h"

#include <QCoreApplication>

#include <filesystem>
#include <thread>
#include <vector>

namespace vesk {

namespace {

namespace fs = std::filesystem;

constexpr double bytes_per_kilobyte = 1024.0;
constexpr std::chrono::duration<double> deletion_time_limit {10.0};
constexpr std::chrono::milliseconds deletion_retry_interval {100};

bool path_exists(const fs::path &path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// The entry itself: a link counts, also one whose target is gone.
bool entry_exists(const fs::path &path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

} // namespace

long long get_folder_size_kb(const QString &folder, DiagnosticSink &diagnostics)
{
    try {
        std::uintmax_t total = 0;
        std::vector<fs::path> pending {host_path(folder)};
        while (!pending.empty()) {
            const fs::path directory = pending.back();
            pending.pop_back();
            std::error_code error;
            fs::directory_iterator entries(directory, error);
            if (error)
                continue; // a directory that cannot be listed (or does not exist) is skipped
            for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
                if (error)
                    break;
                const fs::directory_entry &entry = *it;
                std::error_code status_error;
                // Links to directories are neither entered nor counted; links to files count.
                if (entry.is_directory(status_error) && !entry.is_symlink(status_error)) {
                    pending.push_back(entry.path());
                } else if (fs::is_regular_file(entry.path(), status_error)) {
                    total += fs::file_size(entry.path());
                }
            }
        }
        return static_cast<long long>(static_cast<double>(total) / bytes_per_kilobyte);
    } catch (const std::exception &error) {
        diagnostics.error("Error getting folder size: " + QString::fromUtf8(error.what()));
        return 0;
    }
}

bool delete_directory(const QString &directory_path, DiagnosticSink &diagnostics)
{
    try {
        const fs::path path = host_path(directory_path);
        if (!entry_exists(path))
            return true;
        // Never through a link: one planted in the tree is removed as a link, and what it
        // points at (anywhere on the machine) is left alone. Errors on the way do not stop it.
        const std::string tree = directory_path.toStdString();
        platform::remove_tree(tree);

        // Files still held open by a closing process (virus scanners, the product itself)
        // usually disappear within seconds: keep trying, and keep a UI on this thread alive.
        const auto start = std::chrono::steady_clock::now();
        while (entry_exists(path)
               && std::chrono::steady_clock::now() - start < deletion_time_limit) {
            try {
                if (entry_exists(path))
                    platform::remove_tree(tree);
            } catch (const std::exception &error) {
                diagnostics.warning("Retry deletion attempt failed: "
                                    + QString::fromUtf8(error.what()));
            }
            std::this_thread::sleep_for(deletion_retry_interval);
            QCoreApplication::processEvents();
        }
        if (entry_exists(path))
            return false;
        diagnostics.info("Successfully removed directory: " + directory_path);
        return true;
    } catch (const std::exception &error) {
        diagnostics.error("Error removing directory " + directory_path + ": "
                          + QString::fromUtf8(error.what()));
        return false;
    }
}

bool create_directory(const QString &path, DiagnosticSink &diagnostics)
{
    try {
        const fs::path target = host_path(path);
        if (!path_exists(target)) {
            fs::create_directories(target);
            diagnostics.info("Created folder " + path);
        } else if (!fs::is_directory(target)) {
            // Reporting success here would only move the failure to the first file written.
            throw fs::filesystem_error("a file is in the way", target,
                                       std::make_error_code(std::errc::not_a_directory));
        } else {
            diagnostics.info("Folder " + path + " already exists.");
        }
        return true;
    } catch (const std::exception &error) {
        diagnostics.error("Error creating the folder " + path + ": "
                          + QString::fromUtf8(error.what()));
        return false;
    }
}

} // namespace vesk
