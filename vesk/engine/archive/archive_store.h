// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The archives of an engine: each one held open from its download to the end of its extraction,
// so that nothing can replace it in between (vesk/platform/files.h), and the checked plan of a
// held one, made once by the listing and used by the extraction that follows. The run's thread
// only.

#include "vesk/engine/archive/zip_archive.h"

#include <QString>

#include <map>
#include <memory>

namespace vesk::platform {
class HeldFile;
}

namespace vesk {

class ArchiveStore
{
public:
    void hold(const QString &path, std::shared_ptr<platform::HeldFile> file)
    {
        plans_.erase(path);
        held_[path] = std::move(file);
    }
    // The file held for path; null when none is.
    std::shared_ptr<platform::HeldFile> held(const QString &path) const
    {
        const auto found = held_.find(path);
        return found == held_.end() ? nullptr : found->second;
    }
    // Ends the hold (the file stays unless it was removed) and forgets its plan.
    void release(const QString &path)
    {
        plans_.erase(path);
        held_.erase(path);
    }

    // The plan kept for path, if it was made from the file held for it.
    std::shared_ptr<const archive::PlannedArchive> plan(const QString &path) const
    {
        const auto found = plans_.find(path);
        return found == plans_.end() ? nullptr : found->second;
    }
    void keep_plan(const QString &path, std::shared_ptr<const archive::PlannedArchive> plan)
    {
        plans_[path] = std::move(plan);
    }

private:
    std::map<QString, std::shared_ptr<platform::HeldFile>> held_;
    std::map<QString, std::shared_ptr<const archive::PlannedArchive>> plans_;
};

} // namespace vesk
