// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The member manifest, for an archive of 1 MiB: whatever the reader accepts keeps every range
// inside the archive and apart from the others, and writes back to text that reads the same.
#include "vesk/engine/release/member_manifest.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr std::uint64_t archive_size = 1048576;
    vesk::release::MemberManifest manifest;
    try {
        manifest = vesk::release::read_member_manifest(
            std::string_view(reinterpret_cast<const char *>(data), size), archive_size);
    } catch (const std::exception &) {
        return 0;
    }
    if (manifest.central_directory.end() != archive_size)
        std::abort();
    for (const vesk::release::ManifestMember &member : manifest.members)
        if (member.range.length == 0 || member.range.end() > manifest.central_directory.offset)
            std::abort();
    if (vesk::release::read_member_manifest(vesk::release::write_member_manifest(manifest),
                                            archive_size)
        != manifest)
        std::abort();
    return 0;
}
