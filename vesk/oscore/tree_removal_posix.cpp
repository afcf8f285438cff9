// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/oscore/tree_removal.h"

#include <cerrno>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace vesk::oscore {

namespace {

// Keeps the first failure of a removal that goes on after failures.
void note(TreeRemoval &removal, int code, const std::string &where)
{
    if (removal.outcome != TreeRemoval::Outcome::failed) {
        removal.outcome = TreeRemoval::Outcome::failed;
        removal.code = code;
        removal.where = where;
    }
}

void remove_entry(int folder, const std::string &name, const std::string &path, int depth,
                  TreeRemoval &removal);

// The names in the open folder, read through a descriptor of their own.
std::vector<std::string> list_names(int folder, const std::string &path, TreeRemoval &removal)
{
    std::vector<std::string> names;
    UniqueDescriptor listing_descriptor(::dup(folder));
    DIR *listing = listing_descriptor.valid() ? ::fdopendir(listing_descriptor.get()) : nullptr;
    if (!listing) {
        note(removal, errno, path);
        return names;
    }
    listing_descriptor.release(); // closedir closes it
    errno = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    if (errno != 0)
        note(removal, errno, path);
    ::closedir(listing);
    return names;
}

// Removes every entry of the open folder, by name relative to it.
void remove_entries(int folder, const std::string &path, int depth, TreeRemoval &removal)
{
    for (const std::string &name : list_names(folder, path, removal))
        remove_entry(folder, name, path + "/" + name, depth, removal);
}

void remove_entry(int folder, const std::string &name, const std::string &path, int depth,
                  TreeRemoval &removal)
{
    struct stat status
    { };
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            note(removal, errno, path);
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        if (depth >= max_removal_depth) {
            note(removal, ENAMETOOLONG, path);
            return;
        }
        // O_NOFOLLOW: a link put in the folder's place since the look above is not entered; it
        // is removed as the file it is below.
        const UniqueDescriptor opened(
            ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (opened.valid()) {
            remove_entries(opened.get(), path, depth + 1, removal);
            if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                note(removal, errno, path);
            return;
        }
        if (errno != ELOOP && errno != ENOTDIR) {
            note(removal, errno, path);
            return;
        }
    }
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
        note(removal, errno, path);
}

// The entry's name and its folder; an empty name when the path names no entry ("/", "..").
struct Placement
{
    std::string trimmed;
    std::string parent;
    std::string name;
};

Placement placement_of(const std::string &path)
{
    Placement placement {path, {}, {}};
    std::string &trimmed = placement.trimmed;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    placement.name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    placement.parent = slash == std::string::npos ? std::string(".")
        : slash == 0                              ? std::string("/")
                                                  : trimmed.substr(0, slash);
    if (placement.name == "." || placement.name == "..")
        placement.name.clear();
    return placement;
}

} // namespace

TreeRemoval remove_tree(const std::string &path)
{
    const Placement placement = placement_of(path);
    if (placement.name.empty())
        return {TreeRemoval::Outcome::names_no_entry, 0, path};
    const UniqueDescriptor folder(
        ::open(placement.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status
    { };
    if (!folder.valid()
        || ::fstatat(folder.get(), placement.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return {TreeRemoval::Outcome::not_found, 0, {}};
        return {TreeRemoval::Outcome::failed, errno, path};
    }
    TreeRemoval removal;
    remove_entry(folder.get(), placement.name, placement.trimmed, 0, removal);
    return removal;
}

} // namespace vesk::oscore
