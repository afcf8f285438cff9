// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The installed product itself: stopped before its files are replaced, started when the user
// asks for it.

#include "vesk/engine/run/run_context.h"

#include <QStringList>

namespace vesk::steps {

// The command that stops every running process of the product's image name, program first:
// taskkill /F /IM qilm.exe (Windows), pkill -f qilm (macOS).
QStringList product_stop_command(TargetOs os);

// Stops the running product and waits until the files it held are free: on Linux it stops the
// processes of this installation's executable, elsewhere every process of the product's image
// name; on Linux and Windows it waits for this installation's processes to end (5 s at most,
// then a warning line; none running, no wait), on macOS it pauses 0.5 s. Never fails the run:
// "no such process" is the usual answer.
void stop_product(const RunContext &run);

// Starts the installed product in the user's context.
void launch_product(const RunContext &run);

} // namespace vesk::steps
