// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Process entry of every launcher executable; the argument vector comes from the C runtime.
#include "launcher.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstdlib>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return vesk::launcher::run_launcher(__argc, __wargv);
}
#else
int main(int argc, char **argv)
{
    return vesk::launcher::run_launcher(argc, argv);
}
#endif
