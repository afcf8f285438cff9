// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The engine alone against a server of the test's own: a Linux installer's configuration with
// its home in a folder of the test, and one run of a flow on a thread, its diagnostic lines
// recorded.

#include "support/recording_sink.h"
#include "support/test_configuration.h"
#include "vesk/config/target_os.h"
#include "vesk/engine/core/outcome.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vesk::test {

// What a Linux installer built for `base_urls` (blank-separated mirrors), trusting `ca_file` and
// releases signed with `release_public_key`, would be configured with, its home in `home`.
inline ConfigurationInputs linux_home_inputs(const std::filesystem::path &home,
                                             const std::string &base_urls,
                                             const std::filesystem::path &ca_file,
                                             const std::string &release_public_key)
{
    const QString h = QString::fromStdString(home.string());
    ConfigurationInputs inputs
        = configuration_inputs("Linux",
                               {{"XDG_CONFIG_HOME", h + "/config"},
                                {"XDG_DATA_HOME", h + "/data"},
                                {"XDG_CACHE_HOME", h + "/cache"},
                                {"XDG_DESKTOP_DIR", h + "/Desktop"}},
                               h, h + "/vesk", QString::fromStdString(base_urls),
                               QString::fromStdString(ca_file.string()));
    inputs.build.release_public_key = QString::fromStdString(release_public_key);
    return inputs;
}

struct FlowRun
{
    bool ok = false;
    std::string message;
    std::string output; // the run's diagnostic lines
};

// One run of `entry` on a new Flow (with the configuration loaded last) on a thread of its own;
// `while_running` is called every `poll` until the run ends (to cancel it, for example).
template<typename Flow>
FlowRun run_flow(RunResult (Flow::*entry)(), const std::function<void(Flow &)> &while_running = {},
                 std::chrono::milliseconds poll = std::chrono::milliseconds(5))
{
    Flow flow(current_configuration(), nullptr);
    flow.set_target_os(TargetOs::Linux);
    const auto sink = std::make_shared<RecordingSink>();
    flow.set_diagnostics(sink);
    FlowRun run;
    std::atomic<bool> done {false};
    std::thread runner([&] {
        const RunResult result = (flow.*entry)();
        run.ok = result.succeeded();
        run.message = result.message.toStdString();
        done = true;
    });
    while (while_running && !done) {
        std::this_thread::sleep_for(poll);
        while_running(flow);
    }
    runner.join();
    run.output = sink->take();
    return run;
}

} // namespace vesk::test
