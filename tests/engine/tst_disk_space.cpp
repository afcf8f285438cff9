// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Disks that run out of space and folders that cannot be written, for real: small tmpfs file
// systems that the test mounts in a mount namespace of its own (entered through a user
// namespace, as `unshare -rm` does, so that no root is needed), the real installer engine and
// downloader against the in-process HTTPS server. Whatever fails, the disk has the free space
// it had before the run, and a full disk is named as one.

#include "engine_fixture.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/support/host_path.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

using namespace vesk;
using namespace vesk::test;
namespace fs = std::filesystem;

namespace {

std::string namespace_refusal = "not entered";

bool write_to(const char *file, const std::string &text)
{
    const int descriptor = ::open(file, O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool written
        = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(descriptor);
    return written;
}

// A user namespace in which this process is root and a mount namespace of its own, whose
// mounts nobody else sees and which the system removes with the process. Must run while the
// process has one thread.
void enter_namespaces()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        namespace_refusal = std::string("unshare: ") + std::strerror(errno);
        return;
    }
    if (!write_to("/proc/self/setgroups", "deny")
        || !write_to("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
        || !write_to("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        namespace_refusal = std::string("identity maps: ") + std::strerror(errno);
        return;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        namespace_refusal = std::string("private mounts: ") + std::strerror(errno);
        return;
    }
    namespace_refusal.clear();
}

// Before main, while the process has its one thread (the harness's main starts Qt).
const bool namespaces_entered = (enter_namespaces(), namespace_refusal.empty());

#define REQUIRE_NAMESPACE() \
    if (!namespaces_entered) \
    GTEST_SKIP() << "no user and mount namespace for this test (" << namespace_refusal << ")"

// A tmpfs of the given size mounted at a folder for the life of the object.
class Tmpfs
{
public:
    Tmpfs(const fs::path &where, std::uint64_t bytes, unsigned long flags = 0) : where_(where)
    {
        fs::create_directories(where);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", flags, options.c_str()) == 0;
        error_ = mounted_ ? std::string() : std::strerror(errno);
    }
    ~Tmpfs()
    {
        if (mounted_)
            ::umount2(where_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;

    bool mounted() const { return mounted_; }
    const std::string &error() const { return error_; }
    const fs::path &path() const { return where_; }

    std::uint64_t available() const
    {
        struct statvfs status
        { };
        if (::statvfs(where_.c_str(), &status) != 0)
            return 0;
        return static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
    }

    // What another program does: writes until the disk is full, then gives back `leave` bytes.
    void fill(std::uint64_t leave = 0)
    {
        const fs::path filler = where_ / "other-program.bin";
        const int descriptor
            = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(descriptor, 0) << std::strerror(errno);
        const std::string block(65536, 'f');
        std::uint64_t written = 0;
        for (std::size_t piece = block.size(); piece > 0;) {
            const ssize_t done = ::write(descriptor, block.data(), piece);
            if (done > 0)
                written += static_cast<std::uint64_t>(done);
            else
                piece /= 2;
        }
        if (leave > 0) {
            ASSERT_EQ(
                ::ftruncate(descriptor, static_cast<off_t>(written - std::min(written, leave))), 0);
        }
        ::close(descriptor);
    }
    void remove_filler() { fs::remove(where_ / "other-program.bin"); }

private:
    fs::path where_;
    bool mounted_ = false;
    std::string error_;
};

// Drops the capabilities that let root write anywhere (in this user namespace: over its own
// files) from this thread, and from the threads it starts meanwhile (the engine's), so that a
// folder's permission bits apply as they do for every other user.
class WithoutAdministratorOverride
{
public:
    WithoutAdministratorOverride()
    {
        ::syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[0].effective &= ~(1u << capability);
        ::syscall(SYS_capset, &header_, lowered);
    }
    ~WithoutAdministratorOverride() { ::syscall(SYS_capset, &header_, saved_); }
    WithoutAdministratorOverride(const WithoutAdministratorOverride &) = delete;
    WithoutAdministratorOverride &operator=(const WithoutAdministratorOverride &) = delete;

private:
    __user_cap_header_struct header_ {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] {};
};

std::string random_bytes(std::size_t size)
{
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

constexpr std::uint64_t MiB = 1048576;
const std::string kVersions = "APPLICATION: [2.0.1]\n  MODEL: [m2]\n  BINARIES: [b3]";

// A Linux installation in a home of the test's own, against one or two test servers serving the
// same release with its integrity records (two: mirrors of each other).
class DiskRun
{
public:
    DiskRun()
    {
        root = host_path(temp.path());
        home = root / "home";
        fs::create_directories(home);
    }

    // The release: an application archive holding `application` (besides the program), small
    // models and binaries; served by the primary and, when mirrored, by a second server.
    void serve(const std::vector<ZipMember> &application, const std::vector<ZipMember> &models)
    {
        for (const fs::path &served :
             {host_path(primary_dir.path()), host_path(mirror_dir.path())}) {
            std::vector<ZipMember> members {
                {"Pictoriva/qilm", "#!/bin/sh\nexit 0\n", S_IFREG | 0755}};
            members.insert(members.end(), application.begin(), application.end());
            make_zip(served / "application/2.0.1/Linux/qilm_2.0.1.zip", members);
            make_zip(served / "models/m2/Linux/models_m2.zip", models);
            make_zip(served / "binaries/b3/Linux/binaries_b3.zip",
                     {{"installer", "#!/bin/sh\n", S_IFREG | 0755}});
        }
        serve_versions_with_records(primary, kVersions);
        serve_versions_with_records(mirror, kVersions);
    }

    // Configures the engines for these base URLs (blank-separated mirrors).
    void configure_for(const std::string &base_urls)
    {
        const auto configuration
            = configure_sandbox("Linux", QString::fromStdString(root.string()), env, base_urls);
        for (VeskBaseManager *engine : {static_cast<VeskBaseManager *>(&installer),
                                        static_cast<VeskBaseManager *>(&updater)}) {
            engine->set_target_os(TargetOs::Linux);
            engine->set_configuration(configuration);
            engine->set_platform(platform);
            engine->set_diagnostics(sink);
        }
    }

    // Starts the installation as the install page does; `meanwhile` is called while it runs.
    QStringList run(const std::function<void()> &meanwhile = [] {})
    {
        reporter.engine = &installer;
        installer.start_install_worker();
        return wait_for(installer, meanwhile);
    }
    // Starts the update as the update page does.
    QStringList update(const std::function<void()> &meanwhile = [] {})
    {
        reporter.engine = &updater;
        updater.start_update_worker();
        return wait_for(updater, meanwhile);
    }
    QStringList wait_for(const VeskBaseManager &engine, const std::function<void()> &meanwhile)
    {
        const bool ended = process_events_until([&] {
            meanwhile();
            return !engine.get_current_thread();
        });
        output = sink->take();
        EXPECT_TRUE(ended) << "the run did not end";
        return reporter.take();
    }

    fs::path cache() const { return home / ".cache"; }
    fs::path downloads() const { return cache() / "QuorvantisTemp"; }
    fs::path archive(const std::string &name) const { return downloads() / name; }
    static std::string application_url() { return "/application/2.0.1/Linux/qilm_2.0.1.zip"; }
    static std::string models_url() { return "/models/m2/Linux/models_m2.zip"; }

    QTemporaryDir temp;
    fs::path root;
    fs::path home;
    ScopedEnvironment env;
    QTemporaryDir primary_dir;
    QTemporaryDir mirror_dir;
    HttpsTestServer primary {primary_dir.path().toStdString()};
    HttpsTestServer mirror {mirror_dir.path().toStdString()};
    std::shared_ptr<RecordingPlatform> platform = std::make_shared<RecordingPlatform>();
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    RecordingReporter reporter;
    Installer installer {current_configuration(), &reporter};
    Updater updater {current_configuration(), &reporter};
    std::string output;
};

std::string last_line(const QStringList &journal)
{
    return journal.isEmpty() ? std::string() : journal.last().toStdString();
}

// The disk of the downloads fills while an archive arrives (another program writes meanwhile):
// the run stops at once, asks no other mirror (each would fill the same disk), names the disk
// and not the network, even when a mirror was down as well, and leaves nothing of the archive.
TEST(DiskFull, DuringADownloadNothingOfTheArchiveStaysAndTheDiskIsNamed)
{
    REQUIRE_NAMESPACE();
    const struct
    {
        const char *label;
        bool mirrored;
        bool primary_down;
    } rows[] = {
        {"one server", false, false},
        {"a second mirror is up", true, false},
        {"the primary is down, the mirror's archive fills the disk", true, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        DiskRun disk_run;
        disk_run.serve({{"Pictoriva/data.bin", random_bytes(2 * MiB), 0, true}},
                       {{"models/model.bin", "weights"}});
        HttpsTestServer &stalling = row.primary_down ? disk_run.mirror : disk_run.primary;
        // Half of the archive, then a pause in which the disk fills.
        stalling.script(DiskRun::application_url(),
                        {Reply::stall_mid_body(std::chrono::milliseconds(1500))});
        std::string urls = row.primary_down ? "https://localhost:1" : disk_run.primary.base_url();
        if (row.mirrored)
            urls += " " + disk_run.mirror.base_url();
        disk_run.configure_for(urls);

        Tmpfs disk(disk_run.cache(), 24 * MiB);
        ASSERT_TRUE(disk.mounted()) << disk.error();
        const std::uint64_t free_before = disk.available();
        bool full = false;
        const fs::path partial = disk_run.archive("qilm_2.0.1.zip");
        const QStringList journal = disk_run.run([&] {
            std::error_code error;
            if (!full && fs::file_size(partial, error) >= MiB && !error) {
                disk.fill();
                full = true;
            }
        });
        ASSERT_TRUE(full) << disk_run.output;

        const QString mount = QString::fromStdString(fs::canonical(disk.path()).string());
        EXPECT_EQ(last_line(journal),
                  ("install.show_error_page Not enough disk space on " + mount
                   + " to write qilm_2.0.1.zip. Free some space on " + mount + " and try again.")
                      .toStdString())
            << journal.join('\n').toStdString() << disk_run.output;
        EXPECT_TRUE(journal.contains("status Not enough disk space on " + mount + "."));
        EXPECT_FALSE(journal.join('\n').contains("internet connection"));
        EXPECT_NE(disk_run.output.find("[ERROR]: Error downloading qilm_2.0.1.zip: No space left "
                                       "on device"),
                  std::string::npos)
            << disk_run.output;
        if (row.mirrored && !row.primary_down) {
            EXPECT_EQ(disk_run.mirror.hits(DiskRun::application_url()), 0);
        }
        EXPECT_FALSE(fs::exists(partial));
        EXPECT_FALSE(fs::exists(partial.string() + ".resume"));

        disk.remove_filler();
        EXPECT_EQ(disk.available(), free_before);
    }
}

// The destination fills before or while an archive is extracted: what the extraction wrote is
// removed, and so is the archive (kept, it would hold space on a disk that has none), whether the
// extraction refused at once (the archive declares more than is free) or a write found the disk
// full half way.
TEST(DiskFull, DuringAnExtractionWhatItWroteAndTheArchiveGo)
{
    REQUIRE_NAMESPACE();
    std::vector<ZipMember> small_members;
    for (int i = 0; i < 200; ++i)
        small_members.push_back(
            {"Pictoriva/part" + std::to_string(i) + ".txt", std::string(1000, 'p')});
    const struct
    {
        const char *label;
        std::vector<ZipMember> application;
        std::uint64_t left_free;
        const char *diagnostic;
    } rows[] = {
        {"the archive declares more than is free",
         {{"Pictoriva/data.bin", random_bytes(2 * MiB), 0, true}},
         MiB,
         "the archive needs "},
        // 200 members of 1000 bytes declare 200 kB; each takes a page of 4 KiB.
        {"a write finds the disk full", small_members, 400 * 1024, "No space left on device"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        DiskRun disk_run;
        disk_run.serve(row.application, {{"models/model.bin", "weights"}});
        disk_run.primary.script(DiskRun::application_url(),
                                {Reply::stall_mid_body(std::chrono::milliseconds(1000))});
        disk_run.configure_for(disk_run.primary.base_url());
        const fs::path install_dir = disk_run.root / "disk" / "Quorvantis";
        Tmpfs disk(disk_run.root / "disk", 24 * MiB);
        ASSERT_TRUE(disk.mounted()) << disk.error();
        disk_run.installer.set_app_install_dir(QString::fromStdString(install_dir.string()));
        const std::uint64_t free_before = disk.available();
        bool full = false;
        const QStringList journal = disk_run.run([&] {
            if (!full && disk_run.primary.hits(DiskRun::application_url()) > 0) {
                disk.fill(row.left_free);
                full = true;
            }
        });
        ASSERT_TRUE(full);

        const QString mount = QString::fromStdString(fs::canonical(disk.path()).string());
        EXPECT_EQ(last_line(journal),
                  ("install.show_error_page Not enough disk space on " + mount
                   + " to write the files of qilm_2.0.1.zip. Free some space on " + mount
                   + " and try again.")
                      .toStdString())
            << journal.join('\n').toStdString() << disk_run.output;
        EXPECT_NE(disk_run.output.find(row.diagnostic), std::string::npos) << disk_run.output;
        EXPECT_FALSE(fs::exists(install_dir / "Pictoriva"));
        EXPECT_FALSE(fs::exists(disk_run.archive("qilm_2.0.1.zip")));
        disk.remove_filler();
        EXPECT_EQ(disk.available(), free_before);
    }
}

// Everything on one small disk, which fills while the models arrive after the application is
// in place: the run gives back what it put there, so the disk has the space it had.
TEST(DiskFull, ARunThatRunsOutOfSpaceGivesBackWhatItInstalled)
{
    REQUIRE_NAMESPACE();
    DiskRun disk_run;
    disk_run.serve({{"Pictoriva/data.bin", random_bytes(MiB), 0, true}},
                   {{"models/model.bin", random_bytes(2 * MiB), 0, true}});
    disk_run.primary.script(DiskRun::models_url(),
                            {Reply::stall_mid_body(std::chrono::milliseconds(1500))});
    disk_run.configure_for(disk_run.primary.base_url());
    Tmpfs disk(disk_run.home, 32 * MiB);
    ASSERT_TRUE(disk.mounted()) << disk.error();
    const std::uint64_t free_before = disk.available();
    bool full = false;
    const fs::path partial = disk_run.archive("models_m2.zip");
    const QStringList journal = disk_run.run([&] {
        std::error_code error;
        if (!full && fs::file_size(partial, error) >= MiB && !error) {
            disk.fill();
            full = true;
        }
    });
    ASSERT_TRUE(full) << disk_run.output;
    EXPECT_TRUE(last_line(journal).starts_with("install.show_error_page Not enough disk space on "))
        << journal.join('\n').toStdString();
    EXPECT_FALSE(fs::exists(disk_run.home / ".local/opt/Quorvantis/Pictoriva"));
    EXPECT_NE(disk_run.output.find("installed by this run: the disk ran out of space"),
              std::string::npos)
        << disk_run.output;
    disk.remove_filler();
    EXPECT_EQ(disk.available(), free_before);
}

// An update whose new models do not fit any more once another program has written to the disk:
// while they arrive (the downloads on the same disk) or when they are extracted (the downloads
// elsewhere). The installed product stays as it was (the previous models are moved back after
// a failed extraction), nothing of the new archive stays, and the disk has the space it had
// before the update.
TEST(DiskFull, AnUpdateThatRunsOutOfSpaceLeavesTheProductAsItWas)
{
    REQUIRE_NAMESPACE();
    const struct
    {
        const char *label;
        const char *disk; // below the home
        const char *what; // what could not be written
    } rows[] = {
        {"the whole home on the disk", "", "models_m3.zip"},
        {"the downloads on another disk", ".local", "the files of models_m3.zip"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        DiskRun disk_run;
        disk_run.serve({{"Pictoriva/data.bin", "application"}},
                       {{"models/model.bin", "weights m2"}});
        disk_run.configure_for(disk_run.primary.base_url());
        Tmpfs disk(disk_run.home / row.disk, 40 * MiB);
        ASSERT_TRUE(disk.mounted()) << disk.error();
        ASSERT_TRUE(last_line(disk_run.run()).starts_with("install.show_finish_page"))
            << disk_run.output;
        const fs::path models
            = disk_run.home / ".local/share/Quorvantis/Pictoriva/components/models";
        ASSERT_EQ(read_file(models / "model.bin"), "weights m2");

        // Models m3: 3 MiB, of which half has arrived when the other program leaves 1 MiB.
        make_zip(host_path(disk_run.primary_dir.path()) / "models/m3/Linux/models_m3.zip",
                 {{"models/model.bin", random_bytes(3 * MiB), 0, true}});
        serve_versions_with_records(disk_run.primary,
                                    "APPLICATION: [2.0.1]\n  MODEL: [m2, m3]\n  BINARIES: [b3]");
        disk_run.primary.script("/models/m3/Linux/models_m3.zip",
                                {Reply::stall_mid_body(std::chrono::milliseconds(1000))});
        const std::uint64_t free_before = disk.available();
        bool full = false;
        const QStringList journal = disk_run.update([&] {
            if (!full && disk_run.primary.hits("/models/m3/Linux/models_m3.zip") > 0) {
                disk.fill(MiB);
                full = true;
            }
        });
        ASSERT_TRUE(full) << disk_run.output;

        const QString mount = QString::fromStdString(fs::canonical(disk.path()).string());
        EXPECT_EQ(last_line(journal),
                  ("update.show_error_page Not enough disk space on " + mount + " to write "
                   + row.what + ". Free some space on " + mount + " and try again.")
                      .toStdString())
            << journal.join('\n').toStdString() << disk_run.output;
        EXPECT_EQ(read_file(models / "model.bin"), "weights m2");
        EXPECT_EQ(read_file(disk_run.home / ".local/opt/Quorvantis/Pictoriva/data.bin"),
                  "application");
        EXPECT_FALSE(fs::exists(disk_run.archive("models_m3.zip")));
        disk.remove_filler();
        EXPECT_EQ(disk.available(), free_before);
    }
}

// Refused before a single archive is asked for: a folder the installation writes to that cannot
// take a file (denied by its permissions, on a read-only file system) is refused before the
// server is asked anything; a disk with too little room once the versions file says how much
// the release needs.
TEST(PreFlight, RefusesBeforeAnyArchiveIsFetched)
{
    REQUIRE_NAMESPACE();
    const struct
    {
        const char *label;
        // Makes the obstacle; returns the message the error page must show.
        std::function<QString(DiskRun &, std::vector<std::unique_ptr<Tmpfs>> &)> arrange;
        int versions_requests;
    } rows[] = {
        {"an install folder its user may only read",
         [](DiskRun &r, std::vector<std::unique_ptr<Tmpfs>> &) {
             const fs::path locked = r.root / "locked";
             fs::create_directories(locked);
             fs::permissions(locked, fs::perms(0555));
             const QString dir = QString::fromStdString((locked / "Quorvantis").string());
             r.installer.set_app_install_dir(dir);
             return "Unable to install Pictoriva: the folder " + dir
                 + " cannot be written (Permission denied). Please choose another folder or "
                   "check its permissions.";
         },
         0},
        {"a download folder on a read-only file system",
         [](DiskRun &r, std::vector<std::unique_ptr<Tmpfs>> &disks) {
             disks.push_back(std::make_unique<Tmpfs>(r.cache(), 4 * MiB, MS_RDONLY));
             return "Unable to install Pictoriva: the folder "
                 + QString::fromStdString(r.downloads().string())
                 + " cannot be written (Read-only file system). Please choose another folder or "
                   "check its permissions.";
         },
         0},
        {"an install folder on a disk too small for the release",
         [](DiskRun &r, std::vector<std::unique_ptr<Tmpfs>> &disks) {
             disks.push_back(std::make_unique<Tmpfs>(r.root / "small", 20 * MiB));
             r.installer.set_app_install_dir(
                 QString::fromStdString((r.root / "small/Quorvantis").string()));
             // 8 MiB extracted and the margin of 16 MiB and 1/50 of it: 25 MB.
             return "Not enough disk space: needs 25 MB on "
                 + QString::fromStdString(fs::canonical(r.root / "small").string())
                 + ", 20 MB free. Free some space and try again.";
         },
         1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        DiskRun disk_run;
        disk_run.serve({{"Pictoriva/data.bin", random_bytes(8 * MiB), 0, true}},
                       {{"models/model.bin", "weights"}});
        disk_run.configure_for(disk_run.primary.base_url());
        std::vector<std::unique_ptr<Tmpfs>> disks;
        const QString message = row.arrange(disk_run, disks);
        for (const auto &disk : disks)
            ASSERT_TRUE(disk->mounted()) << disk->error();
        std::vector<std::uint64_t> free_before;
        for (const auto &disk : disks)
            free_before.push_back(disk->available());

        QStringList journal;
        {
            const WithoutAdministratorOverride as_a_user;
            // The permission bits do apply to this thread now.
            const fs::path probe = disk_run.root / "locked" / "probe";
            if (fs::exists(disk_run.root / "locked")) {
                const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                ASSERT_LT(descriptor, 0);
                ASSERT_EQ(errno, EACCES);
            }
            journal = disk_run.run();
        }
        EXPECT_EQ(last_line(journal), ("install.show_error_page " + message).toStdString())
            << journal.join('\n').toStdString() << disk_run.output;
        EXPECT_EQ(disk_run.primary.hits("/versions.yaml"), row.versions_requests);
        for (const std::string &url : {DiskRun::application_url(), DiskRun::models_url(),
                                       std::string("/binaries/b3/Linux/binaries_b3.zip")})
            EXPECT_EQ(disk_run.primary.hits(url), 0) << url;
        for (std::size_t i = 0; i < disks.size(); ++i)
            EXPECT_EQ(disks[i]->available(), free_before[i]);
    }
}

} // namespace
