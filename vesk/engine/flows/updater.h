// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Brings an installation up to the latest published versions: each component (application,
// models, binaries) whose installed version differs or whose files are missing is downloaded
// and replaced; after a new application the uninstall entry and shortcuts (Windows) or the
// desktop entries (Linux) are rewritten; then permissions, the configuration file and the
// downloaded archives. A failed replacement leaves the previous files in place. Its sequences
// and their messages are the tables in updater.cpp.

#include "vesk/engine/flows/health_check.h"
#include "vesk/engine/flows/manager.h"
#include "vesk/engine/layout/layout.h"
#include "vesk/engine/run/sequence.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <vector>

namespace vesk {

class Updater : public VeskBaseManager
{
    Q_OBJECT

public:
    // configuration: what the engine's runs work with.
    Updater(std::shared_ptr<const Configuration> configuration, VeskReporter *linker,
            QObject *parent = nullptr);
    ~Updater() override;

    // Reads the configuration file and the versions this installation is offered (its rollout
    // bucket drawn and kept in the file when it has none and the release rolls a version out to
    // a share of the installations; in memory only when check_only()); false after its
    // diagnostic line. The latest_* versions are
    // then the offered ones: per component the last version listed after the installed one that
    // is offered to the bucket and not withdrawn, else the installed one.
    bool initialize();

    // True when the installed and the latest version differ in any way (an older latest version
    // counts) or the component's files are missing. Throw std::runtime_error when a version is
    // not set ("Latest application version is not set.", ...) or the configuration names no
    // install directory.
    bool application_needs_update() const;
    bool models_need_update() const;
    bool binaries_need_update() const;
    // Every path the update touches, below the configuration's install directory, as the
    // string-keyed view of its layout; throws std::runtime_error when the configuration or a
    // latest version is missing.
    DirectoryMap application_directories() const;

    // The update, on the calling thread (the run's own when start_update_worker runs it).
    RunResult update_application();
    // Starts the installed product in the user's context (GUI thread).
    void launch_application();

    void start_update_worker();
    // The check of the installation (health_check.h) on the engine's thread, writing nothing;
    // the run ends with its summary, and health() holds the whole answer from then on.
    void start_check_worker();
    const InstallationHealth &health() const { return health_; }

    std::optional<nlohmann::ordered_json> app_config;
    std::optional<QString> latest_application_version;
    std::optional<QString> latest_model_version;
    std::optional<QString> latest_binaries_version;
    std::optional<QString> current_application_version;
    std::optional<QString> current_model_version;
    std::optional<QString> current_binaries_version;
    // The installation's rollout bucket, once initialize needed it.
    std::optional<int> rollout_bucket;

private:
    // Which components the run replaces, decided once the versions are known.
    struct Plan
    {
        bool application = false;
        bool models = false;
        bool binaries = false;
    };

    bool needs_update(Component component) const;
    // The configuration's bucket, or one drawn now (kept in the file unless check_only()).
    int installation_bucket();
    ComponentVersions latest_versions() const;
    // The layout below the configuration's install directory; throws std::runtime_error when
    // the configuration names none.
    InstalledLayout layout() const;
    RunResult update(RunContext &run);
    // The update's tables (updater.cpp): preparation, then the standard or the macOS sequence.
    std::vector<sequence::Row> preparation_rows();
    std::vector<sequence::Row> standard_rows();
    std::vector<sequence::Row> darwin_rows();
    std::vector<sequence::Row> component_rows(Component component);
    std::vector<sequence::Row> entry_rows();
    Outcome<> check_free_space(const RunContext &run) const;
    Outcome<> run_darwin_script(RunContext &run) const;
    // Whether the plan replaces the component.
    sequence::Condition when_planned(Component component) const;
    sequence::Step fetch_step(Component component);
    sequence::Step replace_step(Component component);

    Plan plan_;
    InstallationHealth health_;
    // Components of the run put in place from their changed members (steps/delta.h): their
    // whole-archive extraction is skipped.
    std::set<Component> applied_by_members_;
};

} // namespace vesk
