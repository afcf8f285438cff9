// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The application library's entry. The launcher's child loads this library and calls run_code,
// which never returns: the application's exit status ends the process.

#include "vesk/app/application.h"

#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "vesk/config/windows_api.h"
#define PICTORIVA_EXPORT extern "C" __declspec(dllexport)
#else
#define PICTORIVA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Processes the application starts must not believe they run inside the launcher's child.
void forget_launcher_variables()
{
#if defined(_WIN32)
    SetEnvironmentVariableW(L"ZARVEX_ONEFILE_DIRECTORY", nullptr);
    SetEnvironmentVariableW(L"ZARVEX_ORIGINAL_ARGV0", nullptr);
    _wputenv(L"ZARVEX_ONEFILE_DIRECTORY=");
    _wputenv(L"ZARVEX_ORIGINAL_ARGV0=");
#else
    unsetenv("ZARVEX_ONEFILE_DIRECTORY");
    unsetenv("ZARVEX_ORIGINAL_ARGV0");
#endif
}

[[noreturn]] void run_and_exit(std::vector<char *> &arguments)
{
    int argc = static_cast<int>(arguments.size()) - 1;
    const int status = vesk::run(argc, arguments.data());
    std::exit(status);
}

} // namespace

#if defined(_WIN32)
PICTORIVA_EXPORT int __stdcall run_code(int argc, wchar_t **argv)
{
    forget_launcher_variables();
    // Qt takes the narrow argument list; on Windows it reads the real command line anyway.
    static std::vector<std::string> storage;
    static std::vector<char *> arguments;
    for (int i = 0; i < argc; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(size > 0 ? size - 1 : 0, '\0');
        if (size > 1)
            WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text.data(), size, nullptr, nullptr);
        storage.push_back(std::move(text));
    }
    for (std::string &text : storage)
        arguments.push_back(text.data());
    arguments.push_back(nullptr);
    run_and_exit(arguments);
}
#else
PICTORIVA_EXPORT int run_code(int argc, char **argv)
{
    forget_launcher_variables();
    static std::vector<char *> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    run_and_exit(arguments);
}
#endif
