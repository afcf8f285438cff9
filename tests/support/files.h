// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Whole-file reads and writes for test fixtures.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vesk::test {

// Writes content, creating the missing parent folders.
inline void write_file(const std::filesystem::path &path, const std::string &content)
{
    if (path.has_parent_path()) // a bare name is a file of the current directory
        std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// The whole file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path &path)
{
    std::ifstream input(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

} // namespace vesk::test
