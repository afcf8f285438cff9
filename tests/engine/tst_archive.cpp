// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The downloader over real HTTPS and the extractor with archives made on the fly, hostile ones
// included; each part alone, with the run control, the held archives and the reports of the
// test's own.

#include "engine_fixture.h"
#include "vesk/engine/archive/extractor.h"
#include "vesk/engine/release/catalog.h"
#include "vesk/engine/release/release_signature.h"
#include "vesk/engine/transfer/chunk_pipe.h"
#include "vesk/engine/transfer/downloader.h"
#include "zip_image.h"

#include <openssl/evp.h>

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <thread>

using namespace vesk;
using namespace vesk::test;
namespace fs = std::filesystem;

namespace {

class Archives : public testing::Test
{
protected:
    // Each test gets a fresh temporary root holding an empty destination folder and a
    // configuration whose mirror is the test's own HTTPS server, so the download fixtures below
    // resolve archive URLs to files written under `served`.
    void SetUp() override
    {
        // If the temporary directory could not be made, every path derived below would be
        // meaningless, so the test stops here instead of writing elsewhere.
        ASSERT_TRUE(temp.isValid());
        root = fs::path(temp.path().toStdString());
        destination = root / "destination";
        fs::create_directories(destination);
        // The OS name given here is "Linux", matching `os` and the TargetOs::Linux that the
        // download requests below use.
        configuration
            = configure("Linux", temp.path(), {}, QString::fromStdString(server.base_url()));
    }

    // What one engine's run keeps between its parts: its control (progress, cancel), the
    // archives it holds from their download to their extraction, the release it read.
    struct Parts
    {
        // The run's progress pair and cancel request; tests cancel through it from report
        // observers or from other threads, and read its progress after a run.
        RunControl control;
        // The download and the extraction must share this member: the test where a planted file
        // replaces the downloaded one relies on the extraction finding what the download recorded
        // here.
        ArchiveStore archives;
        // Empty until a derived fixture reads a versions file into it; download requests take
        // their archive record from here.
        release::ReleaseIntegrity integrity;
    };

    // Built anew on each call, so a change a test row makes to `os` or `free_space` applies to the
    // next extraction; it borrows all its parts from the fixture, which therefore has to outlive
    // it.
    Extractor extractor()
    {
        return {os, parts->control, *sink, parts->archives, *platform, free_space};
    }
    // Only success or failure comes back; the tests check the failure's details through the lines
    // the sink collected.
    bool extract(const QString &zip, const QString &to, bool delete_archive = true)
    {
        return static_cast<bool>(extractor().extract(zip, to, delete_archive, *events));
    }
    Outcome<ZipListing> entries_of(const QString &zip) { return extractor().listing(zip); }
    // A failed listing short-circuits, so clean is never called without a value, and the cleaning
    // counts as failed.
    bool clean(const Outcome<ZipListing> &entries, const QString &in)
    {
        return entries && extractor().clean(entries.value(), in);
    }

    // Every path below root other than the archive itself, relative to root.
    std::set<std::string> tree() const
    {
        // The set also holds "destination" itself, which is why every expected tree lists it.
        std::set<std::string> paths;
        for (const auto &entry : fs::recursive_directory_iterator(root)) {
            // Archives are left out so their presence or deletion never changes a tree comparison;
            // the tests check them on their own with fs::exists.
            if (entry.path().extension() != ".zip")
                paths.insert(fs::relative(entry.path(), root).generic_string());
        }
        return paths;
    }

    QTemporaryDir temp;
    QTemporaryDir served;
    fs::path root;
    fs::path destination;
    // Members are built in declaration order, so `served` exists before the server takes its path;
    // moving this line above `served` would hand the server a directory that has not been made
    // yet.
    HttpsTestServer server {served.path().toStdString()};
    std::shared_ptr<const Configuration> configuration;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::unique_ptr<platform::Platform> platform = platform::create_host_platform();
    TargetOs os = TargetOs::Linux;
    // Left empty unless a test row assigns a probe; the rows that need a free-space limit set one
    // before extracting.
    Extractor::FreeSpaceProbe free_space;
    // Tests that watch reports point this at a local ObservedEvents, which must stay alive for as
    // long as the extraction runs.
    RunEvents *events = &no_run_events();
    std::unique_ptr<Parts> parts = std::make_unique<Parts>();
};

TEST_F(Archives, ListingNamesTopLevelEntriesAndCleaningRemovesOnlyThose)
{
    const fs::path zip = root / "a.zip";
    // Three members live under "app/" and one member has an empty name; the listing below is
    // expected to name "app" once, as a folder, and to leave the empty name out.
    make_zip(zip,
             {directory_member("app/"),
              {"app/main.exe", "new"},
              {"readme.txt", "r"},
              {"app/sub/x", "x"},
              {"", ""}});
    const auto listing = entries_of(QString::fromStdString(zip.string()));
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing.value(),
              (ZipListing {{"app", EntryKind::folder}, {"readme.txt", EntryKind::file}}));
    EXPECT_EQ(zip_listing_text(listing.value()), "{'app': 'dir', 'readme.txt': 'file'}");

    // Old files where the archive's entries go, plus keep.txt, which the archive does not name:
    // cleaning removes the whole "app" folder and readme.txt, and keep.txt survives.
    write_file(destination / "app/old.exe", "old");
    write_file(destination / "readme.txt", "old");
    write_file(destination / "keep.txt", "mine");
    ASSERT_TRUE(clean(listing, QString::fromStdString(destination.string())));
    EXPECT_EQ(tree(), (std::set<std::string> {"destination", "destination/keep.txt"}));

    // Links where the archive's entries go, and inside them, are removed as links.
    write_file(root / "elsewhere/precious.txt", "precious");
    // A folder link sits where "app" goes; cleaning has to remove the link itself and not follow
    // it into "elsewhere".
    fs::create_directory_symlink(root / "elsewhere", destination / "app");
    fs::create_symlink(root / "elsewhere/precious.txt", destination / "readme.txt");
    ASSERT_TRUE(clean(listing, QString::fromStdString(destination.string())));
    // Second round: "app" is a real folder with a link inside it; the link under it goes with the
    // folder, and its target stays.
    fs::create_directories(destination / "app");
    fs::create_directory_symlink(root / "elsewhere", destination / "app/sub");
    ASSERT_TRUE(clean(listing, QString::fromStdString(destination.string())));
    // "elsewhere" and its file still being present after both cleanings shows that no link was
    // followed.
    EXPECT_EQ(tree(),
              (std::set<std::string> {"destination", "destination/keep.txt", "elsewhere",
                                      "elsewhere/precious.txt"}));
    EXPECT_EQ(read_file(root / "elsewhere/precious.txt"), "precious");
    fs::remove_all(root / "elsewhere");

    // The final false asks to keep the archive after extracting.
    ASSERT_TRUE(extract(QString::fromStdString(zip.string()),
                        QString::fromStdString(destination.string()), false));
    EXPECT_TRUE(fs::exists(zip)) << "kept when asked";
    EXPECT_EQ(read_file(destination / "app/main.exe"), "new");
    // old.exe being gone shows the extraction cleaned "app" before writing into it, while
    // keep.txt, which the listing does not name, was left alone.
    EXPECT_FALSE(fs::exists(destination / "app/old.exe"));
    EXPECT_EQ(read_file(destination / "keep.txt"), "mine");

    ASSERT_TRUE(extract(QString::fromStdString(zip.string()),
                        QString::fromStdString(destination.string())));
    EXPECT_FALSE(fs::exists(zip)) << "deleted by default";
}

TEST_F(Archives, HostileNamesLandInsideTheDestination)
{
    // Each row pairs a stored member name with where it must land. For example, "a/../../x7" ends
    // at "a/x7" (the dot-dot parts are dropped rather than resolved), "d/e./x10" loses the
    // trailing dot of "e.", and the backslashes of "\\server\share\x6" act as separators with the
    // leading ones removed.
    const struct
    {
        std::string stored;
        std::string lands_at; // relative to the destination
    } rows[] = {
        {"../x1", "x1"},          {"..\\x2", "x2"},
        {"/abs3", "abs3"},        {"C:\\abs4", "abs4"},
        {"C:foo5", "foo5"},       {"\\\\server\\share\\x6", "server/share/x6"},
        {"a/../../x7", "a/x7"},   {"b/.. /x8", "b/x8"},
        {"c/ .../ ./x9", "c/x9"}, {"d/e./x10", "d/e/x10"},
        {"//./../x11", "x11"},
    };
    std::vector<ZipMember> members;
    // Each member's content is its own stored name, so reading the file at lands_at shows which
    // member landed there.
    for (const auto &row : rows)
        members.push_back({row.stored, row.stored});
    const fs::path zip = root / "hostile.zip";
    make_zip(zip, members);

    // The listing names what the extraction creates, so cleaning can never leave the
    // destination either.
    const auto listing = entries_of(QString::fromStdString(zip.string()));
    ASSERT_TRUE(listing);
    // Every top-level name is a single plain component, so cleaning can touch only direct children
    // of the destination.
    for (const auto &[name, kind] : listing.value())
        EXPECT_TRUE(!name.isEmpty() && name != ".." && !name.contains('/')) << name.toStdString();

    ASSERT_TRUE(extract(QString::fromStdString(zip.string()),
                        QString::fromStdString(destination.string())));
    for (const auto &row : rows)
        EXPECT_EQ(read_file(destination / row.lands_at), row.stored) << row.stored;
    // rfind with position 0 is a starts-with test; tree paths are relative to root and leave the
    // archive out, so any path not starting with "destination" lies outside it.
    for (const std::string &path : tree())
        EXPECT_EQ(path.rfind("destination", 0), 0u) << path << " escaped";
}

// The listing that drives the cleaning step follows the same rules: an archive refused for a
// name deletes nothing at the destination either.
TEST_F(Archives, RefusedNamesStopTheCleaningStepToo)
{
    const fs::path zip = root / "drive.zip";
    // "app/x" is harmless, while "C:D:/y" carries drive syntax inside the name, and that is enough
    // to refuse the whole archive.
    make_zip(zip, {{"app/x", "new"}, {"C:D:/y", "y"}});
    // This old file is what the cleaning step would delete; finding it in the final tree shows the
    // refusal came before any cleaning.
    write_file(destination / "app/old", "old");
    sink->clear();
    EXPECT_FALSE(extract(QString::fromStdString(zip.string()),
                         QString::fromStdString(destination.string())));
    const std::string output = sink->take();
    EXPECT_NE(output.find("[ERROR]: Failed to clean the extract path."), std::string::npos)
        << output;
    EXPECT_NE(output.find("[ERROR]: Error extracting drive.zip: the member name \"C:D:/y\" "
                          "names a drive or a data stream"),
              std::string::npos)
        << output;
    EXPECT_EQ(tree(),
              (std::set<std::string> {"destination", "destination/app", "destination/app/old"}));
}

// Each file takes its member's modification time (to the two seconds the archive keeps).
TEST_F(Archives, LinkMemberBecomesAPlainFileAndModesAndTimesAreKept)
{
    // The stored times are even numbers of seconds, so each one should survive the archive's
    // two-second resolution exactly.
    const std::time_t link_time = 1'500'000'000, run_time = 1'600'000'000,
                      data_time = 1'700'000'002;
    const fs::path zip = root / "links.zip";
    make_zip(zip,
             {{"link", "/etc/passwd", S_IFLNK | 0777, false, link_time},
              {"bin/run", "#!/bin/sh\n", S_IFREG | 0755, false, run_time},
              {"data", "d", S_IFREG | 04644, false, data_time}});
    ASSERT_TRUE(extract(QString::fromStdString(zip.string()),
                        QString::fromStdString(destination.string())));
    EXPECT_FALSE(fs::is_symlink(destination / "link"));
    EXPECT_EQ(read_file(destination / "link"), "/etc/passwd");
    const auto run_perms = fs::status(destination / "bin/run").permissions();
    EXPECT_NE(run_perms & fs::perms::owner_exec, fs::perms::none);
    // The archive gives "data" mode 04644; the set-uid bit must not reach the extracted file.
    EXPECT_EQ(fs::status(destination / "data").permissions() & fs::perms::set_uid, fs::perms::none);
    // Converts the file clock to system time (C++20 file_clock::to_sys) so the result compares
    // with the time_t values stored in the archive.
    const auto seconds_of = [](const fs::path &path) {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::file_clock::to_sys(fs::last_write_time(path)).time_since_epoch())
            .count();
    };
    EXPECT_EQ(seconds_of(destination / "link"), link_time);
    EXPECT_EQ(seconds_of(destination / "bin/run"), run_time);
    EXPECT_EQ(seconds_of(destination / "data"), data_time);
}

TEST_F(Archives, UnsafeArchivesAreRefusedBeforeAnythingIsWritten)
{
    // Each row names an archive that must be refused; disk_full separates the free-space failure
    // from the rest. The 4096-byte member with 4095 bytes free is one byte short.
    const struct
    {
        const char *label;
        QString os_name;
        std::vector<ZipMember> members;
        std::uintmax_t free_space;
        bool disk_full = false; // the failure names a full disk, not a refused archive
    } rows[] = {
        {"same path twice", "Linux", {{"a/x", "1"}, {"a/./x", "2"}}, UINTMAX_MAX},
        {"file where a directory is needed", "Linux", {{"a", "1"}, {"a/b", "2"}}, UINTMAX_MAX},
        {"directory entry over a file", "Linux", {{"z", "1"}, directory_member("z/")}, UINTMAX_MAX},
        {"names equal ignoring case on Windows",
         "Windows",
         {{"A.txt", "1"}, {"a.TXT", "2"}},
         UINTMAX_MAX},
        {"larger than the free space", "Linux", {{"big", std::string(4096, 'b')}}, 4095, true},
        {"a drive inside the name", "Linux", {{"ok", "1"}, {"a/D:/evil.dll", "2"}}, UINTMAX_MAX},
        {"a device name", "Linux", {{"ok", "1"}, {"bin/nul.txt", "2"}}, UINTMAX_MAX},
        {"a data stream", "Linux", {{"ok", "1"}, {"ok:hidden", "2"}}, UINTMAX_MAX},
        {"names equal once trailing dots go", "Linux", {{"a.", "1"}, {"a", "2"}}, UINTMAX_MAX},
        {"a file named like a folder of another member, ignoring case, on macOS",
         "Darwin",
         {{"Lib", "1"}, {"lib/x", "2"}},
         UINTMAX_MAX},
    };
    // Every row writes the same archive path over again; the destination has to stay empty from
    // row to row, since nothing is ever written.
    for (const auto &row : rows) {
        const fs::path zip = root / "unsafe.zip";
        make_zip(zip, row.members);
        os = os_of(row.os_name);
        // The probe captures the row by reference; the rows array lives for the whole loop, and
        // the extraction runs within the iteration.
        free_space = [&row](const QString &) {
            return row.free_space;
        };
        sink->clear();
        // Calls extract_with_libzip directly with delete_archive true, which is why the kept
        // archive shows that the refusal overrides the deletion.
        const Outcome<Extracted> extracted = extractor().extract_with_libzip(
            QString::fromStdString(zip.string()), QString::fromStdString(destination.string()),
            true, *events);
        ASSERT_FALSE(extracted) << row.label;
        EXPECT_EQ(extracted.failure().disk_full, row.disk_full) << row.label;
        EXPECT_FALSE(extracted.failure().message.isEmpty()) << row.label;
        const std::string output = sink->take();
        EXPECT_NE(output.find("[ERROR]: Error extracting unsafe.zip: "), std::string::npos)
            << row.label << ": " << output;
        // An empty destination shows the refusal came before the first write, for every row.
        EXPECT_TRUE(fs::is_empty(destination)) << row.label;
        EXPECT_TRUE(fs::exists(zip)) << row.label;
    }
    // Distinct case is two files where the file system is case-sensitive.
    const fs::path zip = root / "case.zip";
    make_zip(zip, {{"A.txt", "1"}, {"a.TXT", "2"}});
    // Back to a case-sensitive OS with no free-space probe, so that only the two names that differ
    // by case remain in play.
    os = TargetOs::Linux;
    free_space = {};
    const Outcome<Extracted> extracted = extractor().extract_with_libzip(
        QString::fromStdString(zip.string()), QString::fromStdString(destination.string()), true,
        *events);
    ASSERT_TRUE(extracted);
    // The digests of what was written come back with the result.
    release::Sha256 one, two;
    // Reference digests of each member's content come from release::Sha256; KnownDigests is keyed
    // by member name, so both case variants must appear.
    one.update("1");
    two.update("2");
    EXPECT_EQ(extracted.value().digests,
              (KnownDigests {{"A.txt", one.hex_digest()}, {"a.TXT", two.hex_digest()}}));
}

// Real libzip output taken apart and patched into the layouts of ZIP bombs and of archives
// that lie about themselves: each is refused with the extraction's error line before anything
// is written, and the cleaning step deletes nothing either.
TEST_F(Archives, HostileLayoutsAreRefusedBeforeAnythingIsWritten)
{
    // A 1 MiB run of zeros compresses to very little, which is what lets three names over one
    // entry declare far more output than the archive holds.
    const std::string zeros(1 << 20, '\0');
    const std::string text(5000, 't');
    // Has libzip write a real archive, then parses it into a ZipImage that the rows patch; the
    // temporary file is removed so only the patched image is written later.
    auto image_of = [&](const std::vector<ZipMember> &members) {
        const fs::path made = root / "made.zip";
        make_zip(made, members);
        ZipImage image = ZipImage::read(made);
        fs::remove(made);
        return image;
    };
    const struct
    {
        const char *label;
        std::function<ZipImage()> build;
        std::string reason; // in the error line
    } rows[] = {
        {"members sharing one entry (15 KB that would write 1000 MiB)",
         [&] {
             ZipImage image = image_of({{"bomb", zeros}});
             for (const char *name : {"bomb2", "bomb3"}) {
                 // Each copy keeps the first entry's offset and sizes and changes only its name,
                 // so three central entries point at the same compressed data.
                 ZipImage::Central copy = image.central[0];
                 copy.name = name;
                 image.central.push_back(copy);
             }
             return image;
         },
         "the members \"bomb\" and \"bomb2\" overlap in the archive"},
        {"a member's data inside another's",
         [&] {
             // The outer member's data is the inner member's whole local header and data; a
             // central entry for "inner" then points at where that data begins in the outer
             // archive, so one member sits inside the other.
             const ZipImage inner = image_of({{"inner", text, 0, true}});
             ZipImage image
                 = image_of({{"outer", inner.locals[0].header + inner.locals[0].data, 0, true}});
             ZipImage::Central entry = inner.central[0];
             entry.offset = image.data_offset(0);
             image.central.push_back(entry);
             return image;
         },
         "the members \"outer\" and \"inner\" overlap in the archive"},
        {"the next member's local header inside a member's data",
         [&] {
             ZipImage image = image_of({{"a", text, 0, true}, {"b", text, 0, true}});
             // Enlarging a's compressed size by 40 bytes makes its declared data reach into b's
             // local header, which follows directly.
             image.central[0].compressed += 40;
             return image;
         },
         "the members \"a\" and \"b\" overlap in the archive"},
        {"a local extra field that reaches into the next member",
         [&] {
             ZipImage image = image_of({{"a", text, 0, true}, {"b", text, 0, true}});
             // Offset 28 of a ZIP local header is the two-byte little-endian extra field length;
             // setting it to 1000 pushes the start of a's data past where b begins.
             put_le(image.locals[0].header, 28, 1000, 2);
             return image;
         },
         "the members \"a\" and \"b\" overlap in the archive"},
        {"data running into the central directory",
         [&] {
             ZipImage image = image_of({{"a", text}, {"b", text}});
             // b is the last member, so 10 more bytes of declared compressed size make its data
             // overlap the central directory that follows it.
             image.central[1].compressed += 10;
             return image;
         },
         "the data of \"b\" runs into the central directory"},
        {"a local header outside the member data",
         [&] {
             ZipImage image = image_of({{"a", text}});
             // An offset of 1 GiB points far beyond the end of this small archive.
             image.central[0].offset = 1u << 30;
             return image;
         },
         "the local header of \"a\" lies outside the member data"},
        {"declared sizes whose sum wraps around to 0",
         [&] {
             ZipImage image = image_of({{"a", "1"}, {"b", "2"}, {"c", "3"}});
             // ZIP64 fields are needed to hold sizes this large; INT64_MAX twice is 2^64 - 2, and
             // adding 2 gives exactly 2^64, which wraps to 0 in unsigned 64-bit arithmetic.
             image.use_zip64();
             image.central[0].uncompressed = INT64_MAX;
             image.central[1].uncompressed = INT64_MAX;
             image.central[2].uncompressed = 2;
             return image;
         },
         "the members' declared sizes do not fit in 64 bits"},
        {"two end records",
         [&] {
             ZipImage image = image_of({{"a", text}});
             const std::string bytes = image.bytes();
             // The last 22 bytes of the bytes are taken, the size of an end of central directory
             // record with no comment; stored as the archive comment, they make a second end
             // record appear.
             image.comment = bytes.substr(bytes.size() - 22);
             return image;
         },
         "the archive has more than one end of central directory record"},
        {"a member that writes more than it declares",
         [&] {
             ZipImage image = image_of({{"a", std::string(100000, 'a')}});
             // The central directory declares 10 bytes for a member that inflates to 100000; the
             // extraction must notice the excess.
             image.central[0].uncompressed = 10;
             return image;
         },
         "a is larger than declared"},
    };
    // Unlimited free space, so that no row is refused for space instead of for its layout.
    free_space = [](const QString &) {
        return UINTMAX_MAX;
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        // The destination is rebuilt with only keep.txt for each row, so the tree comparison shows
        // that the cleaning step deleted nothing.
        fs::remove_all(destination);
        write_file(destination / "keep.txt", "mine");
        const fs::path zip = root / "hostile.zip";
        row.build().write(zip);
        sink->clear();
        EXPECT_FALSE(extract(QString::fromStdString(zip.string()),
                             QString::fromStdString(destination.string())));
        const std::string output = sink->take();
        EXPECT_NE(output.find("[ERROR]: Error extracting hostile.zip: " + row.reason),
                  std::string::npos)
            << output;
        EXPECT_EQ(tree(), (std::set<std::string> {"destination", "destination/keep.txt"}));
        EXPECT_TRUE(fs::exists(zip));
    }
}

// What real archivers write besides libzip's plain form: data descriptors, ZIP64 fields and end
// records, comments, stored members. None of it may be mistaken for a hostile layout.
TEST_F(Archives, LegitimateLayoutsExtract)
{
    const std::string zeros(300000, '\0');
    // 300000 zeros make a member that deflates to far less than its size, next to a folder entry,
    // a tiny file and a member with the extra flag set.
    const std::vector<ZipMember> members {directory_member("app/"),
                                          {"app/main.exe", "MZ"},
                                          {"app/zeros", zeros},
                                          {"raw", "r", 0, true}};
    // Returns a maker that writes libzip's archive, applies `change` to its parsed image and
    // writes it back; `change` is captured by value because the maker outlives the call that
    // received it.
    auto from_libzip = [&](std::function<void(ZipImage &)> change) {
        return [&members, change](const fs::path &zip) {
            make_zip(zip, members);
            ZipImage image = ZipImage::read(zip);
            change(image);
            image.write(zip);
        };
    };
    // Info-ZIP's zip over the same files; "-" writes to a pipe, where it cannot seek back and
    // puts sizes in data descriptors.
    auto from_info_zip = [&](const QString &command) {
        // The files are written again on each call, so every Info-ZIP row archives the same
        // content that from_libzip uses.
        return [this, &zeros, command](const fs::path &zip) {
            const fs::path files = root / "files";
            fs::remove_all(files);
            write_file(files / "app/main.exe", "MZ");
            write_file(files / "app/zeros", zeros);
            write_file(files / "raw", "r");
            QProcess zip_tool;
            zip_tool.setWorkingDirectory(QString::fromStdString(files.string()));
            // %1 becomes the archive path, quoted within the shell command so that the path is one
            // argument.
            zip_tool.start("sh", {"-c", command.arg(QString::fromStdString(zip.string()))});
            ASSERT_TRUE(zip_tool.waitForFinished(60000));
            ASSERT_EQ(zip_tool.exitCode(), 0) << zip_tool.readAllStandardError().toStdString();
        };
    };
    const struct
    {
        const char *label;
        std::function<void(const fs::path &)> make;
    } rows[] = {
        {"as libzip writes it", from_libzip([](ZipImage &) {})},
        {"data descriptors", from_libzip([](ZipImage &image) { image.add_data_descriptors(); })},
        {"ZIP64 fields and end record", from_libzip([](ZipImage &image) { image.use_zip64(); })},
        {"both", from_libzip([](ZipImage &image) {
             image.add_data_descriptors();
             image.use_zip64();
         })},
        {"an archive comment",
         from_libzip([](ZipImage &image) { image.comment = "made by hand"; })},
        {"Info-ZIP", from_info_zip("zip -q -r '%1' app raw")},
        {"Info-ZIP into a pipe", from_info_zip("zip -q -r - app raw | cat > '%1'")},
        {"Info-ZIP with ZIP64 forced", from_info_zip("zip -q -r -fz '%1' app raw")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        fs::remove_all(destination);
        const fs::path zip = root / "fine.zip";
        // Removing the previous row's archive matters for Info-ZIP, which updates an archive that
        // already exists instead of writing a new one.
        fs::remove(zip);
        row.make(zip);
        sink->clear();
        const bool extracted = extract(QString::fromStdString(zip.string()),
                                       QString::fromStdString(destination.string()));
        const std::string output = sink->take();
        ASSERT_TRUE(extracted) << output;
        EXPECT_EQ(read_file(destination / "app/main.exe"), "MZ");
        EXPECT_EQ(read_file(destination / "app/zeros"), zeros);
        EXPECT_EQ(read_file(destination / "raw"), "r");
        // After a successful extraction the archive is gone, as extract deletes it by default.
        EXPECT_FALSE(fs::exists(zip));
    }
}

// Modes from the archive never grant more than the process's file-creation mask allows, and
// set-id and sticky bits never come along, for files and folders alike.
TEST_F(Archives, ModesFromTheArchiveKeepToTheUmask)
{
    // Each mode becomes a file member and a folder member; the list mixes set-uid (04755), set-gid
    // (02775) and sticky (01777) modes with plain ones.
    const unsigned archive_modes[] = {0666, 0777, 04755, 02775, 01777, 0755, 0600, 0400};
    auto octal = [](unsigned mode) {
        char text[8];
        std::snprintf(text, sizeof text, "%o", mode);
        return std::string(text);
    };
    std::vector<ZipMember> members;
    for (unsigned mode : archive_modes) {
        members.push_back({"f" + octal(mode), "x", S_IFREG | mode});
        members.push_back({"d" + octal(mode) + "/", "", S_IFDIR | mode});
    }
    // "unrecorded" has no stored mode, and "implicit" is a folder made only because "implicit/x"
    // needs it; both take the default modes masked by the umask.
    members.push_back({"unrecorded", "x"});
    members.push_back({"implicit/x", "x"});
    const fs::path zip = root / "modes.zip";
    make_zip(zip, members);

    auto mode_of = [](const fs::path &path) {
        struct stat status
        { };
        ::stat(path.c_str(), &status);
        return static_cast<unsigned>(status.st_mode & 07777);
    };
    // umask(0) returns the mask in force, which is restored after the loop so later tests run with
    // it.
    const mode_t previous = ::umask(0);
    for (unsigned mask : {022u, 077u, 002u, 027u, 0u}) {
        SCOPED_TRACE("umask " + octal(mask));
        ::umask(static_cast<mode_t>(mask));
        fs::remove_all(destination);
        ASSERT_TRUE(extract(QString::fromStdString(zip.string()),
                            QString::fromStdString(destination.string()), false));
        for (unsigned mode : archive_modes) {
            SCOPED_TRACE("archive mode " + octal(mode));
            // Worked example: 04755 under umask 022 gives (0755 | 0600) & ~022 = 0755, with
            // set-uid dropped; 0400 under 077 gives 0600, since the owner always keeps read and
            // write on files (and read, write and search on folders).
            EXPECT_EQ(mode_of(destination / ("f" + octal(mode))), ((mode & 0777) | 0600) & ~mask);
            EXPECT_EQ(mode_of(destination / ("d" + octal(mode))), ((mode & 0777) | 0700) & ~mask);
        }
        // Under umask 022, for example, this is 0644; for "implicit" under 027 it is 0777 & ~027 =
        // 0750.
        EXPECT_EQ(mode_of(destination / "unrecorded"), 0666 & ~mask);
        EXPECT_EQ(mode_of(destination / "implicit"), 0777 & ~mask);
    }
    ::umask(previous);
}

TEST_F(Archives, UnreadableArchiveReportsEveryStage)
{
    const fs::path zip = root / "broken.zip";
    std::vector<ZipMember> members;
    // A fixed seed makes the noise the same on every run; random bytes hardly compress, so the
    // archive stays about 600 KB.
    std::mt19937 random(7);
    std::string noise(300000, '\0');
    for (char &c : noise)
        c = static_cast<char>(random());
    make_zip(zip, {{"one", noise}, {"two", noise}});
    // Cutting the file in half removes the central directory at its end, so the archive cannot
    // even be listed.
    fs::resize_file(zip, fs::file_size(zip) / 2);

    sink->clear();
    EXPECT_FALSE(extract(QString::fromStdString(zip.string()),
                         QString::fromStdString(destination.string())));
    const std::string output = sink->take();
    // The failure at each stage leaves its own line: the listing, the deletion, the cleaning and
    // the extraction as a whole.
    for (const char *line :
         {"[ERROR]: An unexpected error occurred: ", "[ERROR]: Failed to get the zip contents.",
          "[ERROR]: An error occurred while trying to delete None: ",
          "[ERROR]: Failed to clean the extract path.", "[ERROR]: Error extracting broken.zip: "})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
}

TEST_F(Archives, CancelDuringExtractionStopsWithinOneMemberAndKeepsTheArchive)
{
    std::vector<ZipMember> members;
    // Forty one-byte members, so progress moves one member at a time and the cancel point is
    // exact.
    for (int i = 0; i < 40; ++i)
        members.push_back({"m/" + std::to_string(i), "x"});
    const fs::path zip = root / "many.zip";
    make_zip(zip, members);

    int extracted_when_cancelled = -1;
    ObservedEvents observed;
    // When the task report comes at progress 3, the observer cancels once; the guard variable
    // keeps a later report from cancelling again.
    observed.on_report = [&](const QString &report) {
        if (report == "task" && parts->control.progress_pair().first == 3
            && extracted_when_cancelled < 0) {
            extracted_when_cancelled = 3;
            parts->control.cancel();
        }
    };
    events = &observed;
    const bool ok = extract(QString::fromStdString(zip.string()),
                            QString::fromStdString(destination.string()));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(fs::exists(zip));
    int files = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(destination / "m"))
        ++files;
    // Exactly three files shows the extraction stopped before writing a fourth member.
    EXPECT_EQ(files, 3);
    EXPECT_EQ(parts->control.progress_pair(), std::make_pair(3, 40));
}

// A cancel does not wait for the end of a large member: its copy stops within a buffer and the
// half-written member is removed, as after any other failure; the archive stays, and nothing
// reports an error.
TEST_F(Archives, CancelInsideOneLargeMemberRemovesTheHalfWrittenMember)
{
    // A 512 MiB file of zeros made by resizing; deflated at level 1 it gives a small archive whose
    // single member takes long enough to write for a cancel to land inside it.
    const fs::path zeros = root / "zeros.bin";
    std::ofstream(zeros).close();
    fs::resize_file(zeros, 512u * 1048576);
    const fs::path zip = root / "large.zip";
    int error = 0;
    zip_t *archive = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    const zip_int64_t index = zip_file_add(archive, "models/large.bin",
                                           zip_source_file(archive, zeros.c_str(), 0, -1), 0);
    ASSERT_GE(index, 0);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    ASSERT_EQ(zip_close(archive), 0);
    // The source is removed only after zip_close, because libzip reads added file sources when the
    // archive is closed.
    fs::remove(zeros);

    const fs::path member = destination / "models" / "large.bin";
    std::atomic<bool> returned {false};
    // Cancels once the member's first bytes are on disk.
    std::thread canceller([&] {
        for (std::error_code missing; !returned;
             std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
            const std::uintmax_t size = fs::file_size(member, missing);
            if (!missing && size > 0)
                break;
        }
        parts->control.cancel();
    });
    sink->clear();
    const bool ok = extract(QString::fromStdString(zip.string()),
                            QString::fromStdString(destination.string()));
    // Set before the join, so a canceller still polling for a member that never appeared leaves
    // its loop.
    returned = true;
    canceller.join();
    const std::string output = sink->take();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fs::exists(member)) << "the half-written member is still there";
    EXPECT_TRUE(fs::exists(zip));
    // No [ERROR] line, so a cancel is not reported as a failure even though the extraction returns
    // false.
    EXPECT_EQ(output.find("[ERROR]"), std::string::npos) << output;
}

// Runs a download on an engine thread, recording each signal with the progress pair at the
// moment it was emitted.
struct DownloadRun
{
    bool ok = false;
    std::string error;
    // Every report's name in the order it came, such as "task", "statistics", "total" and "step".
    QStringList signal_names;
    // The run control's progress pair, read when each task report arrived.
    std::vector<std::pair<int, int>> pairs_at_task_signal;
    QStringList statistics;
};

class Downloads : public Archives
{
protected:
    // url_path starts with "/", which substr(1) drops so the file lands under the server's root.
    void serve(const std::string &url_path, const std::string &content)
    {
        write_file(server.root() / url_path.substr(1), content);
    }

    DownloadRun download(const QString &version, const fs::path &target,
                         const std::function<void(int chunk)> &on_chunk = {})
    {
        return download_with(*parts, version, target, on_chunk);
    }

    // `runner` chooses whose control, held archives and integrity records the download uses;
    // VerifiedDownloads passes its `current` parts.
    DownloadRun download_with(Parts &runner, const QString &version, const fs::path &target,
                              const std::function<void(int chunk)> &on_chunk = {})
    {
        DownloadRun run;
        ObservedEvents observed;
        // on_chunk gets the 1-based count of task reports so far, so a test can act at its third
        // chunk, for instance.
        observed.on_report = [&](const QString &report) {
            run.signal_names << report;
            if (report != "task")
                return;
            run.pairs_at_task_signal.push_back(runner.control.progress_pair());
            if (on_chunk)
                on_chunk(static_cast<int>(run.pairs_at_task_signal.size()));
        };
        observed.on_statistics = [&](const QString &line) {
            run.statistics << line;
        };
        // The request takes the archive's URL on each configured mirror, the target path, and the
        // record for it found in runner's integrity (none before a versions file is read).
        const DownloadRequest request {
            archive_urls(configuration->server.mirrors, Component::application, version,
                         TargetOs::Linux),
            QString::fromStdString(target.string()),
            archive_record(runner.integrity, Component::application, version, TargetOs::Linux)};
        // A Downloader is made for each call; `network` stays null unless a test sets it, so each
        // download starts with no memory of failed mirrors.
        const Outcome<> downloaded
            = Downloader(*configuration, runner.control, *sink, runner.archives, network)
                  .download(request, observed);
        run.ok = static_cast<bool>(downloaded);
        if (!downloaded)
            run.error = downloaded.failure().message.toStdString();
        return run;
    }

    // What a run has learned of its mirrors, shared by the downloads that follow; none: each
    // download starts with no memory.
    std::shared_ptr<NetworkHealth> network;
};

TEST_F(Downloads, ChunksProgressAndStatistics)
{
    // 5.5 MiB arrives in six task reports; the expected pairs run (1,5) to (6,5), with a total of
    // 5, so the final 6 of 5 reads as 120 percent.
    const std::string content(5 * 1048576 + 524288, 'p');
    serve("/application/5.5/Linux/qilm_5.5.zip", content);
    const fs::path target = root / "qilm_5.5.zip";
    sink->clear();
    const DownloadRun run = download("5.5", target);
    const std::string output = sink->take();
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(read_file(target), content);
    std::vector<std::pair<int, int>> expected;
    for (int i = 1; i <= 6; ++i)
        expected.emplace_back(i, 5);
    EXPECT_EQ(run.pairs_at_task_signal, expected);
    EXPECT_EQ(parts->control.percentage(), 120);
    QStringList names;
    for (int i = 0; i < 6; ++i)
        names << "task"
              << "statistics"
              << "total";
    // A single "step" follows the six chunk triples, only after the whole archive is in.
    names << "step";
    EXPECT_EQ(run.signal_names, names);
    ASSERT_EQ(run.statistics.size(), 6);
    // After the first 1 MiB chunk the statistics read 1.0 of 5.5 MB, and the last line ends in a
    // speed.
    EXPECT_TRUE(run.statistics.first().startsWith("1.0 / 5.5 MB - "))
        << run.statistics.first().toStdString();
    EXPECT_TRUE(run.statistics.last().startsWith("5.5 / 5.5 MB - "));
    EXPECT_TRUE(run.statistics.last().endsWith(" MB/s"));
    EXPECT_NE(output.find("[INFO]: Downloading qilm_5.5.zip..."), std::string::npos);
    EXPECT_NE(output.find("[INFO]: File qilm_5.5.zip downloaded successfully."), std::string::npos);
}

TEST_F(Downloads, WithoutContentLengthTotalIsZero)
{
    serve("/application/c/Linux/qilm_c.zip", std::string(2 * 1048576 + 10, 'c'));
    // A chunked reply carries no Content-Length, so the engine has no total to show.
    server.script("/application/c/Linux/qilm_c.zip", {Reply::chunked()});
    const DownloadRun run = download("c", root / "qilm_c.zip");
    ASSERT_TRUE(run.ok) << run.error;
    // 2 MiB + 10 bytes gives three chunks: two whole MiB and one of 10 bytes.
    ASSERT_EQ(run.statistics.size(), 3);
    for (const QString &line : run.statistics)
        EXPECT_TRUE(line.contains(" / 0.0 MB - ")) << line.toStdString();
    for (const auto &pair : run.pairs_at_task_signal)
        EXPECT_EQ(pair.second, 0);
    EXPECT_EQ(parts->control.percentage(), 0);
    EXPECT_EQ(fs::file_size(root / "qilm_c.zip"), 2u * 1048576 + 10);
}

// The bytes of an archive whose content tells where each byte lies.
std::string patterned_bytes(std::size_t size, char seed)
{
    // Byte i is seed + 7i + i/4093, so the pattern also shifts every 4093 bytes; a block written
    // at the wrong offset fails the comparison. For example, byte 4093 gets seed + 28651 + 1,
    // wrapped to one byte.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 7 + i / 4093);
    return bytes;
}

TEST_F(Downloads, CancelStopsAtOnceAndKeepsEverythingReceived)
{
    const std::string content = patterned_bytes(12 * 1048576, 'b');
    serve("/application/big/Linux/qilm_big.zip", content);
    // About 6 MiB/s: the rest is still on its way when the cancel comes.
    server.script("/application/big/Linux/qilm_big.zip",
                  {Reply::throttled(std::chrono::milliseconds(10))});
    const fs::path target = root / "qilm_big.zip";
    const DownloadRun run = download("big", target, [&](int chunk) {
        // Cancels from within the third task report, while the throttled server still has most of
        // the 12 MiB to send.
        if (chunk == 3)
            parts->control.cancel();
    });
    EXPECT_FALSE(run.ok);
    // An empty error message shows that a cancel is not reported as a failure.
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ(run.pairs_at_task_signal.size(), 3u) << "no chunk reported after the cancel";
    // The chunk in hand is written, and so is what arrived behind it: the start of the archive.
    const std::string kept = read_file(target);
    // At least the three reported chunks are kept, but less than the whole archive.
    EXPECT_GE(kept.size(), 3u * 1048576);
    EXPECT_LT(kept.size(), content.size());
    EXPECT_TRUE(content.compare(0, kept.size(), kept) == 0) << "the kept part is not the start";
}

// A server that stops sending in the middle: the cancel does not wait for the read time-out
// (which would fail the download with an error), and the bytes before the stall, less than a
// chunk, are kept.
TEST_F(Downloads, CancelWhileTheTransferIsStalledKeepsThePartialChunk)
{
    const std::string content = patterned_bytes(2 * 1048576 + 524288, 's');
    serve("/application/st/Linux/qilm_st.zip", content);
    // The server sends part of the body and then waits 60 seconds.
    server.script("/application/st/Linux/qilm_st.zip",
                  {Reply::stall_mid_body(std::chrono::seconds(60))});
    const fs::path target = root / "qilm_st.zip";
    std::thread canceller;
    const DownloadRun run = download("st", target, [&](int chunk) {
        // The first chunk is in; the other quarter MiB before the stall follows at once. The
        // cancel comes well before the 3 s read time-out.
        if (chunk == 1)
            canceller = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                parts->control.cancel();
            });
    });
    canceller.join();
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.error.empty()) << run.error;
    // The 2.5 MiB body stalls halfway, after 1.25 MiB: one whole chunk and a quarter MiB that is
    // less than a chunk, both of which must be kept.
    EXPECT_TRUE(read_file(target) == content.substr(0, content.size() / 2))
        << "kept " << fs::file_size(target) << " bytes";
    // The .resume file beside the partial archive holds what a later run needs to go on.
    EXPECT_TRUE(fs::exists(target.string() + ".resume"));
}

// A downloaded archive stays held until its extraction ends, and the extraction reads the file
// the download wrote even when another file has been put at its path meanwhile.
TEST_F(Downloads, ExtractionReadsTheFileTheDownloadWrote)
{
    const fs::path genuine = root / "genuine.zip";
    make_zip(genuine, {{"app/main.exe", "genuine"}});
    serve("/application/h/Linux/qilm_h.zip", read_file(genuine));
    const fs::path target = root / "QuorvantisTemp" / "qilm_h.zip";
    fs::create_directories(target.parent_path());
    // A stale file from an earlier run sits at the target; the download must replace it.
    write_file(target, "left by an earlier run");
    const DownloadRun run = download("h", target);
    ASSERT_TRUE(run.ok) << run.error;

    const fs::path planted = root / "planted.zip";
    make_zip(planted, {{"app/main.exe", "planted"}, {"app/extra.dll", "x"}});
    // After the download, another archive is renamed over the target; the extraction must still
    // read the genuine one it recorded in `archives`.
    fs::rename(planted, target);
    ASSERT_TRUE(extract(QString::fromStdString(target.string()),
                        QString::fromStdString(destination.string())));
    EXPECT_EQ(read_file(destination / "app/main.exe"), "genuine");
    EXPECT_FALSE(fs::exists(destination / "app/extra.dll"));
    // The planted file stays, since it is not the file the download wrote.
    EXPECT_TRUE(fs::exists(target)) << "the planted file is not the one to delete";
}

// The download's hand-over between the receiving thread and the engine thread.
TEST(ChunkPipe, KeepsOrderDrainsAfterCloseAndStopReleasesABlockedProducer)
{
    // Capacity 2: the producer fills the pipe with two chunks and its third push blocks until the
    // consumer pops.
    transfer::ChunkPipe pipe(2);
    std::atomic<int> pushed {0};
    bool refused = false;
    std::thread producer([&] {
        for (int i = 0; i < 10; ++i) {
            if (!pipe.push(std::to_string(i))) {
                refused = true;
                return;
            }
            ++pushed;
        }
        pipe.close();
    });
    std::string chunk;
    ASSERT_TRUE(pipe.pop(chunk));
    EXPECT_EQ(chunk, "0");
    ASSERT_TRUE(pipe.pop(chunk));
    EXPECT_EQ(chunk, "1");
    // Four pushes succeed: the two chunks already popped and two more that fill the pipe again;
    // the fifth push is blocked.
    while (pushed.load() < 4)
        std::this_thread::yield();
    // The pipe is full again and the producer waits; stopping must release it.
    pipe.stop();
    producer.join();
    // stop made the blocked push return false, which ends the producer without closing the pipe.
    EXPECT_TRUE(refused);
    EXPECT_EQ(pushed.load(), 4);
    // After stop, pop fails even though two chunks remain; close, below, lets the consumer drain
    // first.
    EXPECT_FALSE(pipe.pop(chunk));

    transfer::ChunkPipe closed(4);
    closed.push("a");
    closed.push("b");
    closed.close();
    ASSERT_TRUE(closed.pop(chunk));
    EXPECT_EQ(chunk, "a");
    ASSERT_TRUE(closed.pop(chunk));
    EXPECT_EQ(chunk, "b");
    EXPECT_FALSE(closed.pop(chunk));
}

TEST_F(Downloads, StatusesOutsideTwoHundred)
{
    serve("/application/s/Linux/qilm_s.zip", "zip");
    // A 203 status with a body is a failure with a log line, not an error message.
    server.script("/application/s/Linux/qilm_s.zip", {Reply::body("partial", 203)});
    sink->clear();
    DownloadRun run = download("s", root / "qilm_s.zip");
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.error.empty());
    EXPECT_NE(sink->take().find("[ERROR]: Failed to Download qilm_s.zip [203]"), std::string::npos);

    // "missing" is on no mirror; the 404 fails the download with the status in its message after a
    // single request, with no retry.
    run = download("missing", root / "qilm_missing.zip");
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.error.find("404"), std::string::npos) << run.error;
    EXPECT_EQ(server.hits("/application/missing/Linux/qilm_missing.zip"), 1);

    Installer engine(current_configuration(), nullptr);
    // "docs" is not a component download_archive accepts, so it throws before any request.
    EXPECT_THROW(engine.download_archive("docs", "1", "x.zip"), std::invalid_argument);
}

// SHA-256 by OpenSSL's one-shot call, not by the engine's own hashing.
std::string sha256_hex(const std::string &data)
{
    // EVP_MAX_MD_SIZE fits any digest; for SHA-256 `length` comes back as 32.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        // Each byte becomes two lowercase hex digits, so the result is 64 characters.
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// Downloads of archives that the versions file records (size and SHA-256), and downloads that
// go on where a cancelled run stopped.
class VerifiedDownloads : public Downloads
{
protected:
    // The same layout that the archive URLs use: component, version, OS and file name.
    static std::string url_path(const std::string &version)
    {
        return "/application/" + version + "/Linux/qilm_" + version + ".zip";
    }

    // Serves `served` as the archive of a version; the versions file records `recorded` for it
    // (nothing when empty) and the engine reads it, as `initialize` does.
    void publish(const std::string &version, const std::string &content,
                 const std::string &recorded, const std::string &signing_key = {})
    {
        serve(url_path(version), content);
        // The record's key is the URL path without its leading slash, with the size and SHA-256 of
        // `recorded`, which can differ from what is served so that mismatches can be tested.
        std::string versions = "LINUX: {APPLICATION: [\"" + version
            + "\"], MODEL: [\"m\"], "
              "BINARIES: [\"b\"]}\nINTEGRITY:\n  SERIAL: 1\n  ARCHIVES:\n";
        if (!recorded.empty())
            versions += "    \"" + url_path(version).substr(1) + "\": {SIZE: "
                + std::to_string(recorded.size()) + ", SHA256: \"" + sha256_hex(recorded) + "\"}\n";
        else
            versions += "    {}\n";
        serve("/versions.yaml", versions);
        // The signature covers the exact bytes of the versions file just served, and is made with
        // the given private key.
        if (!signing_key.empty())
            serve("/versions.yaml.sig",
                  release::encode_signature_file(release::sign_ed25519(signing_key, versions)));
        // Reading the file again puts the new record into the current run's integrity.
        read_versions();
    }

    void read_versions()
    {
        sink->clear();
        const Outcome<Release> release
            = ReleaseCatalog(*configuration, *sink).fetch(TargetOs::Linux);
        const std::string output = sink->take();
        ASSERT_TRUE(release) << output;
        // Only the integrity part of the release is kept, and only in `current`, which
        // download_current uses.
        current->integrity = release.value().integrity;
    }

    DownloadRun download_current(const std::string &version, const fs::path &target,
                                 const std::function<void(int chunk)> &on_chunk = {})
    {
        return download_with(*current, QString::fromStdString(version), target, on_chunk);
    }

    // A new run has parts of its own (its cancel request is a new one) and reads the versions
    // file again.
    void next_run()
    {
        // A new Parts object has a fresh control, so the previous run's cancel does not carry
        // over.
        current = std::make_unique<Parts>();
        read_versions();
    }

    // A run cancelled at its third chunk, on a link slow enough that the rest is still on its
    // way; returns how much it kept (the chunk in hand and what arrived behind it). The
    // validator is kept beside the partial archive when the server gave a usable one.
    std::uintmax_t cancelled_run(const std::string &version, const fs::path &target,
                                 bool validator_kept = true)
    {
        // Throttled, so most of the 6.5 MiB is still on its way when the third chunk cancels.
        server.script(url_path(version), {Reply::throttled(std::chrono::milliseconds(10))});
        Parts &cancelled = *current;
        const DownloadRun run = download_current(version, target, [&](int chunk) {
            if (chunk == 3)
                cancelled.control.cancel();
        });
        // The next run is set up before the checks, so the download that follows uses a fresh
        // control even when a check fails.
        next_run();
        EXPECT_FALSE(run.ok) << run.error;
        const std::uintmax_t kept = fs::exists(target) ? fs::file_size(target) : 0;
        EXPECT_GE(kept, 3u * 1048576);
        EXPECT_LT(kept, archive_bytes('a').size());
        // Whether a validator file was kept depends on the validator the server gave; the caller
        // passes what it expects.
        EXPECT_EQ(fs::exists(resume_file(target)), validator_kept);
        return kept;
    }

    static fs::path resume_file(const fs::path &target) { return target.string() + ".resume"; }

    std::unique_ptr<Parts> current = std::make_unique<Parts>();

    // A 6.5 MiB archive whose bytes differ along its length.
    static std::string archive_bytes(char seed)
    {
        return patterned_bytes(6 * 1048576 + 524288, seed);
    }
};

TEST_F(VerifiedDownloads, AnArchiveThatDoesNotMatchItsRecordIsDeletedNotKept)
{
    const std::string genuine = archive_bytes('g');
    std::string tampered = genuine;
    // Flips the lowest bit of the middle byte: same size, different digest.
    tampered[tampered.size() / 2] ^= 0x01;
    const struct
    {
        const char *label;
        std::string served;
        std::optional<Reply> reply;
    } rows[] = {
        {"one byte changed, same size", tampered, {}},
        {"truncated on the server", genuine.substr(0, genuine.size() - 1000), {}},
        {"longer, without Content-Length", genuine + "trailing", Reply::chunked()},
        {"one byte changed, without Content-Length", tampered, Reply::chunked()},
    };
    int number = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        const std::string version = "t" + std::to_string(++number);
        // The record always describes the genuine archive, whatever each row serves.
        publish(version, row.served, genuine);
        if (row.reply)
            server.script(url_path(version), {*row.reply});
        const fs::path target = root / ("qilm_" + version + ".zip");
        sink->clear();
        const DownloadRun run = download_current(version, target);
        const std::string output = sink->take();
        EXPECT_FALSE(run.ok);
        EXPECT_TRUE(run.error.empty()) << run.error;
        EXPECT_NE(output.find("[ERROR]: Checksum mismatch for qilm_" + version + ".zip"),
                  std::string::npos)
            << output;
        // A mismatching archive leaves neither the file nor a resume file behind, and no "step" is
        // reported.
        EXPECT_FALSE(fs::exists(target));
        EXPECT_FALSE(fs::exists(resume_file(target)));
        EXPECT_FALSE(run.signal_names.contains("step"));
    }

    publish("good", genuine, genuine);
    const DownloadRun good = download_current("good", root / "qilm_good.zip");
    ASSERT_TRUE(good.ok) << good.error;
    EXPECT_TRUE(read_file(root / "qilm_good.zip") == genuine) << "content differs";
    EXPECT_FALSE(fs::exists(resume_file(root / "qilm_good.zip")));
}

TEST_F(VerifiedDownloads, WithAReleaseKeyAnArchiveWithoutARecordIsNotDownloaded)
{
    const release::KeyPair keys = release::generate_ed25519_key_pair();
    // The configuration is rebuilt with a release public key, so versions files must be signed and
    // each archive needs a record.
    auto inputs = test::configuration_inputs(
        "Linux", {{"XDG_CONFIG_HOME", temp.path() + "/config"}}, temp.path(), temp.path() + "/vesk",
        QString::fromStdString(server.base_url()),
        QString::fromStdString(TestCertificates::get().ca_file));
    inputs.build.release_public_key = QString::fromStdString(keys.public_key_pem);
    load_configuration(inputs);
    configuration = current_configuration();
    // A signed versions file with no record for the archive: the download is refused without a
    // request.
    publish("n", "archive", "", keys.private_key_pem);
    sink->clear();
    const DownloadRun run = download_current("n", root / "qilm_n.zip");
    const std::string output = sink->take();
    EXPECT_FALSE(run.ok);
    EXPECT_NE(output.find("[ERROR]: No checksum published for qilm_n.zip"), std::string::npos)
        << output;
    EXPECT_EQ(server.hits(url_path("n")), 0);
}

// The second run asks for the rest only with a validator it may trust, and the joined archive
// is checked like any other.
TEST_F(VerifiedDownloads, ACancelledDownloadGoesOnWhereItStopped)
{
    const std::string first = archive_bytes('a');
    const std::string replaced = archive_bytes('r');
    // The rows expect that a strong ETag lets the download resume with or without a digest, that
    // Last-Modified does so only when a digest is published, and that a weak ETag or no validator
    // never asks for a range.
    const struct
    {
        const char *label;
        Validators validators;
        bool recorded;
        std::function<void(const std::string &version)> between_runs;
        bool range_asked;
        bool resumed;
        bool new_content = false;
    } rows[] = {
        {"strong ETag, digest published", Validators::StrongETag, true, {}, true, true},
        {"strong ETag, no digest", Validators::StrongETag, false, {}, true, true},
        {"Last-Modified, digest published", Validators::LastModifiedOnly, true, {}, true, true},
        {"Last-Modified, no digest", Validators::LastModifiedOnly, false, {}, false, false},
        {"weak ETag", Validators::WeakETag, true, {}, false, false},
        {"no validator", Validators::None, true, {}, false, false},
        {"file replaced on the server", Validators::StrongETag, true,
         [&](const std::string &version) { publish(version, replaced, replaced); }, true, false,
         true},
        {"server without range support", Validators::StrongETag, true,
         [&](const std::string &version) {
             server.script(url_path(version), {Reply::ignoring_ranges()});
         },
         true, false},
    };
    int number = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        const std::string version = "r" + std::to_string(++number);
        server.set_validators(row.validators);
        // The record is either the first content or absent, depending on the row.
        publish(version, first, row.recorded ? first : std::string());
        const fs::path target = root / ("qilm_" + version + ".zip");
        // The kept size, as text, is the start of the Range header expected from the second run.
        const std::string kept = std::to_string(cancelled_run(version, target, row.range_asked));
        if (row.between_runs)
            row.between_runs(version);

        sink->clear();
        const DownloadRun run = download_current(version, target);
        const std::string output = sink->take();
        ASSERT_TRUE(run.ok) << run.error << output;
        const std::vector<std::string> ranges = server.ranges(url_path(version));
        // Exactly two requests: the cancelled run's request, without a range, and this run's.
        ASSERT_EQ(ranges.size(), 2u);
        EXPECT_EQ(ranges[0], "");
        EXPECT_EQ(ranges[1], row.range_asked ? "bytes=" + kept + "-" : "");
        // 6815744 bytes is the whole 6.5 MiB archive.
        EXPECT_EQ(output.find("[INFO]: Resuming qilm_" + version + ".zip at byte " + kept
                              + " of 6815744.")
                      != std::string::npos,
                  row.resumed)
            << output;
        // The bar starts at the resumed fraction (3 whole chunks were kept), or at 0 when the
        // archive comes whole.
        ASSERT_FALSE(run.pairs_at_task_signal.empty());
        // Three kept chunks make the first report (4,6); a whole download starts at (1,6); the
        // total of 6 counts whole MiB of the 6.5.
        EXPECT_EQ(run.pairs_at_task_signal.front(), std::make_pair(row.resumed ? 4 : 1, 6));
        EXPECT_TRUE(read_file(target) == (row.new_content ? replaced : first)) << "content differs";
        EXPECT_FALSE(fs::exists(resume_file(target)));
    }
}

TEST_F(VerifiedDownloads, AKeptPartThatIsNotTheArchivesStartIsCaughtAndFetchedAnew)
{
    // Changed while it waited: the joined archive fails its digest and is deleted.
    const std::string genuine = archive_bytes('k');
    publish("k", genuine, genuine);
    const fs::path target = root / "qilm_k.zip";
    cancelled_run("k", target);
    std::string kept = read_file(target);
    // A flipped byte at offset 100 of the kept part makes the joined archive fail its digest.
    kept[100] ^= 0x01;
    write_file(target, kept);
    sink->clear();
    DownloadRun run = download_current("k", target);
    std::string output = sink->take();
    EXPECT_FALSE(run.ok);
    EXPECT_NE(output.find("[ERROR]: Checksum mismatch for qilm_k.zip"), std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(target));
    // After the mismatch deleted the file, a new run downloads the whole archive and matches the
    // record.
    run = download_current("k", target);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_TRUE(read_file(target) == genuine) << "content differs";

    // Longer than the server's file (no digest to compare): the server cannot satisfy the range,
    // the kept part is dropped and the archive comes whole.
    publish("l", genuine, "");
    const fs::path longer = root / "qilm_l.zip";
    cancelled_run("l", longer);
    // The kept file is now twice the archive's length, so the range it asks for starts past the
    // server's end.
    write_file(longer, genuine + genuine);
    run = download_current("l", longer);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_TRUE(read_file(longer) == genuine) << "content differs";
    const std::vector<std::string> ranges = server.ranges(url_path("l"));
    // Three requests: the cancelled one, the range from twice the size that the server cannot
    // satisfy, and a whole download.
    EXPECT_EQ(
        ranges,
        (std::vector<std::string> {"", "bytes=" + std::to_string(2 * genuine.size()) + "-", ""}));

    // A validator that could carry another header line is never sent.
    publish("v", genuine, genuine);
    const fs::path planted = root / "qilm_v.zip";
    cancelled_run("v", planted);
    // The resume file holds the URL and then a validator with a CR LF and an extra header line;
    // the run asks for no range and fetches the archive whole.
    write_file(resume_file(planted),
               server.base_url() + url_path("v") + "\n\"x\"\r\nX-Injected: 1\n");
    run = download_current("v", planted);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(server.ranges(url_path("v")).back(), "");
}

// Two mirrors of the release: an archive comes from the first one that delivers it whole and
// matching its record.
class MirroredDownloads : public VerifiedDownloads
{
protected:
    void SetUp() override
    {
        VerifiedDownloads::SetUp();
        // Two mirror base URLs, separated by a space: the primary server, then the mirror.
        auto inputs = test::configuration_inputs(
            "Linux", {{"XDG_CONFIG_HOME", temp.path() + "/config"}}, temp.path(),
            temp.path() + "/vesk",
            QString::fromStdString(server.base_url() + " " + mirror.base_url()),
            QString::fromStdString(TestCertificates::get().ca_file));
        // A floor the test's trickle stays below: 200 kB/s for a second.
        inputs.build.low_speed_bytes_per_second = 200000;
        // With a one-second window, the primary's trickle falls below 200000 bytes per second and
        // is given up on.
        inputs.build.low_speed_seconds = 1;
        configuration = std::make_shared<const Configuration>(make_configuration(inputs));
    }

    // The version on both mirrors; the primary then serves `primary_content` instead.
    void publish_on_both(const std::string &version, const std::string &genuine,
                         const std::optional<std::string> &primary_content)
    {
        // Publishes on the primary with a record of the genuine content, copies that content to
        // the mirror, then replaces or removes the primary's copy.
        publish(version, genuine, genuine);
        write_file(mirror.root() / url_path(version).substr(1), genuine);
        if (primary_content)
            serve(url_path(version), *primary_content);
        else
            fs::remove(server.root() / url_path(version).substr(1));
    }

    QTemporaryDir mirror_root;
    HttpsTestServer mirror {mirror_root.path().toStdString()};
};

TEST_F(MirroredDownloads, EachFailureOfThePrimaryMovesToTheNextMirror)
{
    const std::string genuine = archive_bytes('m');
    std::string tampered = genuine;
    tampered[tampered.size() / 3] ^= 0x40;
    const std::string p = server.base_url(), m = mirror.base_url();
    const struct
    {
        const char *label;
        std::optional<std::string> primary_content; // none: not on the primary
        std::optional<Reply> primary_reply;
        std::string reason; // in the line of the fail-over, or before it
    } rows[] = {
        {"not on the primary", std::nullopt, {}, " (404 error for url " + p},
        {"tampered on the primary", tampered, {}, "[ERROR]: Checksum mismatch for qilm_"},
        {"the primary overloaded", genuine, Reply::status(503), "Max retries exceeded"},
        // Given up below the floor, long before the whole file would have come.
        {"the primary trickles", genuine, Reply::throttled(std::chrono::milliseconds(1000)),
         "Operation too slow. Less than 200000 bytes/sec transferred the last 1 seconds"},
    };
    int number = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        const std::string version = "f" + std::to_string(++number);
        publish_on_both(version, genuine, row.primary_content);
        if (row.primary_reply) {
            // Four copies of the reply, so that any retries on the primary get the same failure.
            std::vector<Reply> replies(4, *row.primary_reply);
            server.script(url_path(version), replies);
        }
        const fs::path target = root / ("qilm_" + version + ".zip");
        const std::string file = "qilm_" + version + ".zip";
        sink->clear();
        const DownloadRun run = download_current(version, target);
        const std::string output = sink->take();
        ASSERT_TRUE(run.ok) << run.error << output;
        EXPECT_TRUE(read_file(target) == genuine) << "content differs";
        EXPECT_NE(output.find("[INFO]: Fetching " + file + " from " + p + url_path(version)),
                  std::string::npos)
            << output;
        EXPECT_NE(
            output.find("[WARNING]: Mirror failed for " + file + ": " + p + url_path(version)),
            std::string::npos)
            << output;
        EXPECT_NE(output.find("; trying " + m + url_path(version)), std::string::npos) << output;
        EXPECT_NE(output.find(row.reason), std::string::npos) << output;
        EXPECT_NE(output.find("[INFO]: File " + file + " downloaded successfully."),
                  std::string::npos)
            << output;
        // The mirror is asked once: the download moved to it after the primary failed.
        EXPECT_EQ(mirror.hits(url_path(version)), 1);
    }
}

// Within one run a mirror that failed is asked last, and its byte ranges not at all; the next
// run asks the primary first again.
TEST_F(MirroredDownloads, AMirrorThatFailedIsAskedLastForTheRestOfTheRun)
{
    const std::string genuine = archive_bytes('h');
    const std::string p = server.base_url(), m = mirror.base_url();
    // "h1" is missing on the primary, so the first download marks the primary as failed in
    // `network`.
    publish_on_both("h1", genuine, std::nullopt); // not on the primary: 404
    publish_on_both("h2", genuine, genuine);
    // One NetworkHealth shared by the downloads that follow, as within one run.
    network = std::make_shared<NetworkHealth>(configuration->server.mirrors);

    ASSERT_TRUE(download_current("h1", root / "qilm_h1.zip").ok);
    EXPECT_EQ(server.hits(url_path("h1")), 1);
    sink->clear();
    const DownloadRun second = download_current("h2", root / "qilm_h2.zip");
    const std::string output = sink->take();
    ASSERT_TRUE(second.ok) << second.error << output;
    // The primary is not asked for "h2" at all; the mirror delivers it on its first try.
    EXPECT_EQ(server.hits(url_path("h2")), 0);
    EXPECT_EQ(mirror.hits(url_path("h2")), 1);
    EXPECT_NE(output.find("[INFO]: Fetching qilm_h2.zip from " + m + url_path("h2")),
              std::string::npos)
        << output;

    ObservedEvents observed;
    // A range request to the primary gets the stored failure as its message, without a request
    // reaching the server.
    const RangeRequest ranges {QString::fromStdString(p + url_path("h2")),
                               QString::fromStdString((root / "parts").string()),
                               genuine.size(),
                               {{0, 10}}};
    const Outcome<RangeResult> fetched
        = Downloader(*configuration, current->control, *sink, current->archives, network)
              .fetch_ranges(ranges, observed);
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.failure().message, "its server failed earlier in this run");
    EXPECT_EQ(server.hits(url_path("h2")), 0);

    // A new NetworkHealth, as for a new run: the primary is asked first again.
    network = std::make_shared<NetworkHealth>(configuration->server.mirrors);
    ASSERT_TRUE(download_current("h2", root / "qilm_h2-again.zip").ok);
    EXPECT_EQ(server.hits(url_path("h2")), 1);
}

TEST_F(MirroredDownloads, WhenEveryMirrorFailsTheLastOnesReasonEndsTheDownload)
{
    const std::string genuine = archive_bytes('e');
    std::string tampered = genuine;
    tampered[10] ^= 0x01;
    publish_on_both("e", genuine, tampered);
    // The mirror also serves the tampered content, so every mirror fails.
    write_file(mirror.root() / url_path("e").substr(1), tampered);
    sink->clear();
    DownloadRun run = download_current("e", root / "qilm_e.zip");
    std::string output = sink->take();
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ(output.find("; trying " + mirror.base_url()) != std::string::npos, true) << output;
    EXPECT_FALSE(fs::exists(root / "qilm_e.zip"));

    // With the mirror's copy removed, the last mirror's 404 is the reason the download fails with.
    fs::remove(mirror.root() / url_path("e").substr(1));
    run = download_current("e", root / "qilm_e.zip");
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.error.find("404 error for url " + mirror.base_url()), std::string::npos)
        << run.error;

    // A cancel ends the download at once: no other mirror is asked.
    publish_on_both("c", genuine, genuine);
    server.script(url_path("c"), {Reply::throttled(std::chrono::milliseconds(10))});
    Parts &cancelled = *current;
    run = download_current("c", root / "qilm_c.zip", [&](int chunk) {
        // Cancels at the second chunk of the throttled primary; the mirror is never asked.
        if (chunk == 2)
            cancelled.control.cancel();
    });
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(mirror.hits(url_path("c")), 0);
}

} // namespace
