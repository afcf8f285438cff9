// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Both places that join a Windows command line (the launcher starting its child, the platform
// layer starting programs and writing the uninstall entry's commands): joined, then split as
// Windows splits, the line gives back the program and the arguments. The input is the program
// and the arguments separated by NUL bytes. The launcher drops empty arguments by design.
#include "fuzz_input.h"
#include "launcher_core.h"
#include "support/windows_split.h"
#include "vesk/platform/host_operations.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> pieces = vesk::test::split_at_nul(data, size);
    const std::string program = pieces.front();
    // A Windows path is never empty and never holds a quote.
    if (program.empty() || program.find('"') != std::string::npos)
        return 0;
    const std::vector<std::string> arguments(pieces.begin() + 1, pieces.end());

    const std::string line = vesk::platform::host::windows_command_line(program, arguments);
    std::vector<std::string> expected = arguments;
    expected.insert(expected.begin(), program);
    if (vesk::test::split_windows_command_line<char>(line) != expected)
        std::abort();

    // The launcher's wide form; bytes are widened one by one, the quoting only looks at ASCII.
    const auto widen = [](const std::string &text) {
        std::wstring wide;
        for (const char c : text)
            wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
        return wide;
    };
    std::wstring wide_line;
    std::vector<std::wstring> wide_expected = {widen(program)};
    vesk::launcher::append_program_argument(wide_line, wide_expected.front());
    for (const auto &argument : arguments) {
        wide_line += L' ';
        vesk::launcher::append_quoted_argument(wide_line, widen(argument));
        if (!argument.empty())
            wide_expected.push_back(widen(argument));
    }
    if (vesk::test::split_windows_command_line<wchar_t>(wide_line) != wide_expected)
        std::abort();
    return 0;
}
