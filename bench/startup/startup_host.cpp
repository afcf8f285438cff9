// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// startup_host <unpacked directory> [arguments...]
// What the launcher's child does once the payload is on disk, and nothing before it: load the
// application library of an unpacked payload and hand it the command line. The start-up
// benchmark's reference.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_host <unpacked directory> [arguments...]\n");
        return 2;
    }
    const std::string library_path = std::string(argv[1]) + "/main.so";
    void *library = dlopen(library_path.c_str(), RTLD_NOW);
    if (library == nullptr) {
        std::fprintf(stderr, "startup_host: %s\n", dlerror());
        return 2;
    }
    using RunCode = int (*)(int, char **);
    const auto run_code = reinterpret_cast<RunCode>(dlsym(library, "run_code"));
    if (run_code == nullptr) {
        std::fprintf(stderr, "startup_host: no run_code in %s\n", library_path.c_str());
        return 2;
    }
    // The application sees its own executable as argument 0, then the given arguments.
    std::vector<char *> arguments {argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    std::exit(run_code(static_cast<int>(arguments.size()), arguments.data()));
}
