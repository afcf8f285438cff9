// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The POSIX side of the held file, the removals that never follow a link and the file-creation
// mask, against the real file system.

#include "support/files.h"
#include "support/undeletable.h"
#include "vesk/platform/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <ios>
#include <map>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using vesk::platform::HeldFile;
using vesk::platform::remove_file;
using vesk::platform::remove_tree;
using vesk::test::read_file;
using vesk::test::write_file;

namespace {

class HeldFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is named after the process id, so test processes running side by side use
        // different folders. remove_all first clears whatever an earlier run with the same id
        // left.
        folder = fs::temp_directory_path() / ("pictoriva-held-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(HeldFiles, CreatedAnewNeverThroughALinkAndReadThroughTheDescriptor)
{
    const fs::path victim = folder / "victim";
    write_file(victim, "victim");
    const fs::path path = folder / "qilm_1.zip";
    // The path starts out as a link to victim. create must put a new regular file there instead of
    // opening the victim through the link.
    fs::create_symlink(victim, path);

    std::string error;
    auto held = HeldFile::create(path.string(), error);
    ASSERT_TRUE(held) << error;
    EXPECT_FALSE(fs::is_symlink(path));
    ASSERT_TRUE(held->write("archive bytes", 13));
    // Writing the 13 bytes left the victim as it was, so the write did not go through the link.
    EXPECT_EQ(read_file(victim), "victim");

    // Another file renamed over the path does not change what is read.
    write_file(folder / "planted", "planted!");
    // rename puts another file at the path while the held one stays open.
    fs::rename(folder / "planted", path);
    char buffer[16] = {};
    // read_at goes through the descriptor. From offset 8 of the 13 held bytes only 5 remain,
    // "bytes", although the path now names the 8-byte planted file.
    EXPECT_EQ(held->read_at(8, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "bytes");
    EXPECT_EQ(held->size(), 13u);
    // Removing deletes only the held file, which the rename already took off the path.
    ASSERT_TRUE(held->remove());
    // The planted file at the path is untouched by remove.
    EXPECT_EQ(read_file(path), "planted!");
    // A second remove of the same held file reports false.
    EXPECT_FALSE(held->remove());

    // Created again over the planted regular file. This time remove clears the path.
    held = HeldFile::create(path.string(), error);
    ASSERT_TRUE(held) << error;
    ASSERT_TRUE(held->remove());
    EXPECT_FALSE(fs::exists(path));

    fs::create_directory(path);
    // A directory at the path is refused, and the error includes the path.
    EXPECT_FALSE(HeldFile::create(path.string(), error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
}

TEST_F(HeldFiles, OpeningTakesRegularFilesOnly)
{
    write_file(folder / "archive.zip", "zip");
    fs::create_symlink(folder / "archive.zip", folder / "link.zip");
    fs::create_directory(folder / "folder.zip");
    std::string error;
    auto held = HeldFile::open((folder / "archive.zip").string(), error);
    ASSERT_TRUE(held) << error;
    EXPECT_EQ(held->size(), 3u);
    // A link to a file, a directory and a missing name: open and open_for_append each refuse all
    // three and fill error. error is cleared before each call, so a check sees only that call's
    // message.
    for (const char *name : {"link.zip", "folder.zip", "missing.zip"}) {
        error.clear();
        EXPECT_FALSE(HeldFile::open((folder / name).string(), error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        error.clear();
        EXPECT_FALSE(HeldFile::open_for_append((folder / name).string(), error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }

    // A resumed download: what is there is read, what arrives goes after it.
    held = HeldFile::open_for_append((folder / "archive.zip").string(), error);
    ASSERT_TRUE(held) << error;
    char buffer[2] = {};
    // A read from offset 0 does not move where writes go. The 3 appended bytes land after "zip",
    // giving 6 bytes.
    EXPECT_EQ(held->read_at(0, buffer, sizeof buffer), 2);
    ASSERT_TRUE(held->write("123", 3));
    EXPECT_EQ(held->size(), 6u);
    EXPECT_EQ(read_file(folder / "archive.zip"), "zip123");
}

// Everything below a folder: relative path, then "dir", "file", "link -> target".
std::map<std::string, std::string> listing(const fs::path &folder)
{
    std::map<std::string, std::string> entries;
    // recursive_directory_iterator does not enter directory links by default. A link to outside is
    // therefore listed as a link, not walked.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
        // Names are relative to the folder, so listings of the same tree taken at different times
        // compare equal.
        const std::string name = fs::relative(it->path(), folder).string();
        if (it->is_symlink())
            entries[name] = "link -> " + fs::read_symlink(it->path()).string();
        else
            entries[name] = it->is_directory() ? "dir" : "file " + read_file(it->path());
    }
    return entries;
}

// What a link planted in a tree being removed points at: another user's files, the system's.
class PlantedLinks : public HeldFiles
{
protected:
    void SetUp() override
    {
        // The base SetUp makes the folder first. outside and the lone file are then made inside
        // it.
        HeldFiles::SetUp();
        outside = folder / "outside";
        write_file(outside / "precious.txt", "precious");
        write_file(outside / "below" / "more.txt", "more");
        write_file(folder / "lone file.txt", "lone");
        // before is the snapshot each test compares outside against after removing.
        before = listing(outside);
    }

    fs::path outside;
    std::map<std::string, std::string> before;
};

TEST_F(PlantedLinks, ARemovedTreeTakesItsLinksButNothingTheyPointAt)
{
    const fs::path tree = folder / "Pictoriva";
    write_file(tree / "qilm", "program");
    write_file(tree / "vesk" / "assets" / "icon.png", "png");
    const struct
    {
        fs::path link;
        fs::path target;
    } links[] = {
        {tree / "to folder", outside},
        {tree / "vesk" / "to file", folder / "lone file.txt"},
        {tree / "vesk" / "assets" / "to parent", folder},
        {tree / "to itself", tree / "to itself"},
        {tree / "dangling", folder / "nothing here"},
        {tree / "relative", "../outside/below"},
    };
    for (const auto &[link, target] : links)
        fs::create_symlink(target, link);

    const auto removed = remove_tree(tree.string());
    EXPECT_TRUE(removed.ok) << removed.error;
    EXPECT_FALSE(removed.not_found);
    // symlink_status does not follow links, so even a dangling link left at the tree's path would
    // count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    // outside, including the relative link's target below it, must match the snapshot, content
    // included.
    EXPECT_EQ(listing(outside), before);
    EXPECT_EQ(read_file(folder / "lone file.txt"), "lone");
}

TEST_F(PlantedLinks, APathThatIsItselfALinkLosesOnlyTheLink)
{
    // With a trailing "/" or "//", the system resolves the path through the link to the folder it
    // points at. Each spelling must still remove only the link.
    for (const char *suffix : {"", "/", "//"}) {
        SCOPED_TRACE(suffix);
        const fs::path link = folder / "Pictoriva";
        // The link is made again on each pass because the pass before removed it.
        fs::create_directory_symlink(outside, link);
        const auto removed = remove_tree(link.string() + suffix);
        EXPECT_TRUE(removed.ok) << removed.error;
        EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
        EXPECT_EQ(listing(outside), before);
    }
    // Removing a file link, or a link with remove_file, takes the link alone.
    fs::create_symlink(folder / "lone file.txt", folder / "to file");
    EXPECT_TRUE(remove_tree((folder / "to file").string()).ok);
    fs::create_symlink(folder / "lone file.txt", folder / "to file");
    EXPECT_TRUE(remove_file((folder / "to file").string()).ok);
    fs::create_directory_symlink(outside, folder / "to folder");
    // remove_file on a directory link also takes only the link, though remove_file refuses a real
    // directory further on.
    EXPECT_TRUE(remove_file((folder / "to folder").string()).ok);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "to file")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "to folder")));
    EXPECT_EQ(read_file(folder / "lone file.txt"), "lone");
    EXPECT_EQ(listing(outside), before);
}

TEST_F(PlantedLinks, MissingRefusedAndUndeletableEntries)
{
    // A missing path, and a path below a missing one, both give success with not_found set, for
    // remove_tree and remove_file alike. Removing twice is therefore not an error.
    for (const std::string &missing :
         {(folder / "missing").string(), (folder / "missing" / "below").string()}) {
        const auto tree = remove_tree(missing);
        EXPECT_TRUE(tree.ok && tree.not_found) << missing;
        const auto file = remove_file(missing);
        EXPECT_TRUE(file.ok && file.not_found) << missing;
    }
    // The empty path, the root, ".", ".." and a path ending in ".." are each refused with an error
    // containing "Refusing".
    for (const std::string &refused :
         std::vector<std::string> {"", "/", ".", "..", (folder / "..").string()}) {
        const auto result = remove_tree(refused);
        EXPECT_FALSE(result.ok) << refused;
        EXPECT_NE(result.error.find("Refusing"), std::string::npos) << result.error;
    }
    // remove_file refuses a directory rather than descending into it, and outside stays whole.
    const auto folder_as_file = remove_file(outside.string());
    EXPECT_FALSE(folder_as_file.ok);
    EXPECT_EQ(listing(outside), before);

    // One file that cannot go: the error names it, everything else goes.
    const fs::path tree = folder / "components";
    write_file(tree / "models" / "held.bin", "held");
    write_file(tree / "models" / "other.bin", "other");
    write_file(tree / "readme.txt", "readme");
    {
        vesk::test::UndeletableFile held(tree / "models" / "held.bin");
        const auto result = remove_tree(tree.string());
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find((tree / "models" / "held.bin").string()), std::string::npos)
            << result.error;
        // Only the undeletable file and its folder remain. The removal went on past the failure
        // and removed readme.txt and other.bin.
        EXPECT_EQ(listing(tree),
                  (std::map<std::string, std::string> {{"models", "dir"},
                                                       {"models/held.bin", "file held"}}));
    }
    // Once the scope has ended, the same removal succeeds.
    EXPECT_TRUE(remove_tree(tree.string()).ok);

    // Nested deeper than any installation: refused before descriptors run out.
    fs::path deep = folder / "deep";
    // 300 levels of "d".
    for (int level = 0; level < 300; ++level)
        deep /= "d";
    fs::create_directories(deep);
    EXPECT_FALSE(remove_tree((folder / "deep").string()).ok);
    // The refused removal leaves the top folder in place.
    EXPECT_TRUE(fs::exists(folder / "deep"));
}

// A full disk in each of the forms a write or a creation reports it; other errors are not one.
TEST(Disks, AFullDiskOrQuotaIsToldFromOtherErrors)
{
    const struct
    {
        std::error_code code;
        bool full;
    } rows[] = {
        {std::error_code(ENOSPC, std::generic_category()), true},
        {std::error_code(EDQUOT, std::generic_category()), true},
        {std::error_code(ENOSPC, std::system_category()), true},
        {std::make_error_code(std::errc::no_space_on_device), true},
        {std::error_code(EACCES, std::generic_category()), false},
        {std::error_code(EIO, std::generic_category()), false},
        {std::error_code(EROFS, std::generic_category()), false},
        {std::error_code(), false},
        // The same number in a category that is not the system's.
        {std::error_code(ENOSPC, std::iostream_category()), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code.category().name() + std::string(" ")
                     + std::to_string(row.code.value()));
        EXPECT_EQ(vesk::platform::is_disk_full(row.code), row.full);
    }
}

// The disk of a path by its mount point, also for a path that is not there yet; one id for two
// paths on it.
TEST(Disks, AVolumeIsNamedByItsMountPoint)
{
    const auto mount_point_of = [](const fs::path &path) {
        // df --output=target prints a header and then the mount point. tail -n 1 keeps the mount
        // point. The path is put in single quotes for the shell.
        std::string command = "df --output=target '" + path.string() + "' | tail -n 1";
        std::FILE *pipe = ::popen(command.c_str(), "r");
        char line[4096] = {};
        // read is false when popen failed or no line came, and the lambda then returns an empty
        // name.
        const bool read = pipe && std::fgets(line, sizeof line, pipe);
        if (pipe)
            ::pclose(pipe);
        std::string text = read ? line : "";
        // fgets keeps the newline, so it is stripped before the name is compared with
        // find_volume's.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    };
    char pattern[] = "/tmp/tst_files_posix.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // canonical gives the real path, so df and find_volume are asked about the same folder even
    // when /tmp is reached through a link.
    const fs::path folder = fs::canonical(pattern);
    // The path three levels below does not exist, yet its volume must be the one df reports for
    // folder.
    const auto volume = vesk::platform::find_volume((folder / "not/yet/there").string());
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->name, mount_point_of(folder));
    // Two paths on the same disk give the same id.
    EXPECT_EQ(vesk::platform::find_volume(folder.string())->id, volume->id);
    EXPECT_GT(volume->available, 0u);
    const auto root = vesk::platform::find_volume("/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "/");

    // Writing is tried with a file that does not stay.
    EXPECT_TRUE(vesk::platform::probe_writable(folder.string()));
    // The probe leaves folder empty.
    EXPECT_TRUE(fs::is_empty(folder));
    const auto missing = vesk::platform::probe_writable((folder / "missing").string());
    EXPECT_FALSE(missing);
    // The missing folder is reported as ENOENT in the generic category.
    EXPECT_EQ(missing.code, std::error_code(ENOENT, std::generic_category()));
    fs::remove_all(folder);
}

TEST(FileCreationMask, IsReadWithoutBeingChanged)
{
    // umask sets 027 and returns the mask that was in force before, which is kept for restoring.
    const mode_t previous = ::umask(027);
    EXPECT_EQ(vesk::platform::file_creation_mask(), 027u);
    // Restoring returns the mask then in force. Getting 027 here shows that file_creation_mask
    // left the mask as it found it.
    EXPECT_EQ(::umask(previous), 027u);
}

} // namespace
