// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The versions file as the engine reads what the distribution server sent: the section of each
// OS, then the integrity and rollout records of a document that passed. Either a result or an
// exception, for any bytes.
#include "vesk/engine/release/release_integrity.h"
#include "vesk/engine/release/release_rollout.h"
#include "vesk/engine/release/versions_file.h"

#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string document(reinterpret_cast<const char *>(data), size);
    for (const vesk::TargetOs os :
         {vesk::TargetOs::Windows, vesk::TargetOs::Darwin, vesk::TargetOs::Linux}) {
        try {
            const vesk::VersionSection section = vesk::read_version_section(document, os);
            for (const auto &[kind, versions] : section.lists)
                if (kind.isEmpty())
                    std::abort();
            const YAML::Node parsed = YAML::Load(document);
            (void)vesk::release::read_release_integrity(parsed);
            for (const auto &[os_key, rollout] : vesk::release::read_release_rollout(parsed))
                for (const auto &[version, entry] : rollout.versions)
                    if (entry.percent && (*entry.percent < 0 || *entry.percent > 100))
                        std::abort();
        } catch (const std::exception &) { }
    }
    return 0;
}
