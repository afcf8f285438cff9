// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "release_tree.h"

#include "vesk/engine/archive/zip_layout.h"
#include "vesk/engine/release/member_manifest.h"
#include "vesk/engine/release/release_integrity.h"
#include "vesk/engine/release/release_rollout.h"
#include "vesk/engine/release/release_signature.h"

#include <yaml-cpp/yaml.h>
#include <zip.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vesk::release {

namespace {

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The versions.yaml key of each archive kind and the name of its list.
const char *list_key(ArchiveKind kind)
{
    switch (kind) {
    case ArchiveKind::Application:
        return "APPLICATION";
    case ArchiveKind::Models:
        return "MODEL";
    case ArchiveKind::Binaries:
        return "BINARIES";
    }
    return "";
}

// Ten years: metadata that is never re-signed should not stay current for ever.
constexpr int kMaxValidDays = 3650;

[[noreturn]] void fail_with_errno(const std::string &what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A file under a name of its own beside its final path ("<final>.<random>.publishing"), so
// that publications never write into each other's files. Removed again unless published.
class TemporaryFile
{
public:
    explicit TemporaryFile(const fs::path &final_path)
    {
        fs::create_directories(final_path.parent_path());
        std::string name = final_path.string() + ".XXXXXX" + suffix;
        const int file = ::mkstemps(name.data(), static_cast<int>(std::strlen(suffix)));
        if (file < 0)
            fail_with_errno("cannot create a temporary file beside " + final_path.string());
        ::close(file);
        path_ = name;
    }
    ~TemporaryFile()
    {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    const fs::path &path() const { return path_; }

    // Gives the complete file its final name, readable by the web server. replace: whether a
    // file already there is replaced (versions.yaml, the licence) or refused (an archive).
    void publish_as(const fs::path &final_path, bool replace)
    {
        if (::chmod(path_.c_str(), 0644) != 0)
            fail_with_errno("cannot set the mode of " + path_.string());
        const int result = replace
            ? ::rename(path_.c_str(), final_path.c_str())
            : ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE);
        if (result != 0)
            fail_with_errno("cannot publish " + final_path.string());
        path_.clear();
    }

private:
    static constexpr const char *suffix = ".publishing";
    fs::path path_;
};

class ZipWriter
{
public:
    // Writes into the given (temporary) file, whatever it holds.
    explicit ZipWriter(const fs::path &path)
    {
        int error_code = 0;
        archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error_code);
        if (!archive_) {
            zip_error_t error;
            zip_error_init_with_code(&error, error_code);
            std::string message = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw std::runtime_error("cannot create " + path.string() + ": " + message);
        }
    }
    ~ZipWriter()
    {
        if (archive_)
            zip_discard(archive_);
    }
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    void add_directory(const std::string &name, mode_t mode, time_t mtime)
    {
        zip_int64_t index = zip_dir_add(archive_, name.c_str(), ZIP_FL_ENC_UTF_8);
        if (index < 0)
            fail("cannot add folder " + name);
        set_attributes(static_cast<zip_uint64_t>(index), S_IFDIR | (mode & 07777), mtime);
    }

    void add_file(const std::string &name, const fs::path &source, mode_t mode, time_t mtime)
    {
        zip_source_t *data = zip_source_file(archive_, source.c_str(), 0, -1);
        if (!data)
            fail("cannot read " + source.string());
        zip_int64_t index = zip_file_add(archive_, name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            fail("cannot add " + name);
        }
        set_attributes(static_cast<zip_uint64_t>(index), S_IFREG | (mode & 07777), mtime);
    }

    // The data is read from the sources here; the file appears under its final name only when
    // it is complete (libzip writes a temporary file and renames it).
    void close()
    {
        if (zip_close(archive_) != 0)
            fail("cannot write the archive");
        archive_ = nullptr;
    }

private:
    // Unix permissions live in the high 16 bits of the external attributes; extractors that
    // honour them (unzip, libzip-based ones) restore the executable bits from there.
    void set_attributes(zip_uint64_t index, mode_t mode, time_t mtime)
    {
        if (zip_file_set_external_attributes(archive_, index, 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(mode) << 16)
                != 0
            || zip_file_set_mtime(archive_, index, mtime, 0) != 0)
            fail("cannot set attributes");
    }

    [[noreturn]] void fail(const std::string &what)
    {
        throw std::runtime_error(what + ": " + zip_strerror(archive_));
    }

    zip_t *archive_ = nullptr;
};

struct FileStatus
{
    mode_t mode;
    time_t mtime;
};

FileStatus status_of(const fs::path &path)
{
    struct stat info
    { };
    if (::stat(path.c_str(), &info) != 0)
        throw std::runtime_error("cannot read " + path.string());
    return {info.st_mode, info.st_mtime};
}

// Adds `source` (a file or a folder tree) under the name `name`. Links to files are stored as
// the files they point to; a link to a folder is refused, since following it could leave the
// product folder or loop.
void add_tree(ZipWriter &zip, const fs::path &source, const std::string &name)
{
    if (!fs::is_directory(fs::symlink_status(source))) {
        if (fs::is_directory(source))
            throw std::runtime_error("link to a folder not supported: " + source.string());
        if (!fs::is_regular_file(source))
            throw std::runtime_error("not a regular file: " + source.string());
        FileStatus file = status_of(source);
        zip.add_file(name, source, file.mode, file.mtime);
        return;
    }
    FileStatus folder = status_of(source);
    zip.add_directory(name + "/", folder.mode, folder.mtime);
    // Sorted, so that the same folder always gives the same member order.
    std::vector<fs::path> children;
    for (const fs::directory_entry &entry : fs::directory_iterator(source))
        children.push_back(entry.path());
    std::sort(children.begin(), children.end());
    for (const fs::path &child : children)
        add_tree(zip, child, name + "/" + child.filename().string());
}

std::unique_ptr<TemporaryFile> write_temporary(const fs::path &path, const std::string &content);

// The member manifest of a complete archive: where each member's bytes lie (from the archive's
// own directory records, the ones the installer's extraction checks), and the SHA-256 of its
// uncompressed bytes (read back through libzip, which checks each member's CRC on the way).
MemberManifest member_manifest_of(const fs::path &archive_path)
{
    std::ifstream in(archive_path, std::ios::binary);
    const auto file_size = static_cast<std::uint64_t>(fs::file_size(archive_path));
    const zip_layout::ReadAt read_at = [&in](std::uint64_t offset, void *data, std::size_t size) {
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(static_cast<char *>(data), static_cast<std::streamsize>(size));
        return static_cast<std::size_t>(in.gcount()) == size;
    };
    const zip_layout::Layout layout = zip_layout::read_layout(file_size, read_at);
    zip_layout::check_extents(layout, read_at);

    MemberManifest manifest;
    manifest.archive_size = file_size;
    manifest.central_directory
        = {layout.central_directory_offset, file_size - layout.central_directory_offset};
    // A member's range runs from its local header to the next member's (or the directory).
    std::vector<std::uint64_t> starts;
    for (const zip_layout::MemberRecord &record : layout.members)
        starts.push_back(record.local_header_offset);
    std::sort(starts.begin(), starts.end());

    int error_code = 0;
    zip_t *archive = zip_open(archive_path.c_str(), ZIP_RDONLY, &error_code);
    if (!archive)
        throw std::runtime_error("cannot read back " + archive_path.string());
    std::unique_ptr<zip_t, void (*)(zip_t *)> guard(archive, zip_discard);
    std::vector<char> buffer(1024 * 1024);
    for (std::size_t index = 0; index < layout.members.size(); ++index) {
        const zip_layout::MemberRecord &record = layout.members[index];
        const char *name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        if (!name || record.name != name)
            throw std::runtime_error("the directory of " + archive_path.string()
                                     + " does not read the same twice");
        const auto next
            = std::upper_bound(starts.begin(), starts.end(), record.local_header_offset);
        const std::uint64_t end = next == starts.end() ? layout.central_directory_offset : *next;
        Sha256 hash;
        std::uint64_t size = 0;
        zip_file_t *member = zip_fopen_index(archive, index, 0);
        if (!member)
            throw std::runtime_error("cannot read " + record.name + ": " + zip_strerror(archive));
        for (zip_int64_t read; (read = zip_fread(member, buffer.data(), buffer.size())) > 0;) {
            hash.update(std::string_view(buffer.data(), static_cast<std::size_t>(read)));
            size += static_cast<std::uint64_t>(read);
        }
        zip_fclose(member);
        if (size != record.uncompressed_size)
            throw std::runtime_error("cannot read " + record.name + " back whole");
        manifest.members.push_back(
            {record.name,
             size,
             hash.hex_digest(),
             {record.local_header_offset, end - record.local_header_offset}});
    }
    return manifest;
}

// An archive that is already published is never replaced. Its size and SHA-256 are taken from
// the complete file before it gets its final name; so is its member manifest, which is
// published beside it first and recorded with the archive.
ArchiveRecord write_archive(const fs::path &archive_path, const fs::path &source,
                            const std::string &top_level_name, std::vector<fs::path> &created)
{
    TemporaryFile temporary(archive_path);
    ZipWriter zip(temporary.path());
    add_tree(zip, source, top_level_name);
    zip.close();
    ArchiveRecord record {static_cast<std::uint64_t>(fs::file_size(temporary.path())),
                          sha256_of_file(temporary.path().string()), std::nullopt};
    const MemberManifest members = member_manifest_of(temporary.path());
    record.uncompressed_size = 0;
    for (const ManifestMember &member : members.members)
        record.uncompressed_size
            = zip_layout::add_checked(*record.uncompressed_size, member.size, "the members' sizes");
    const std::string manifest = write_member_manifest(members);
    const fs::path manifest_path = manifest_path_of(archive_path.string());
    write_temporary(manifest_path, manifest)->publish_as(manifest_path, false);
    created.push_back(manifest_path);
    record.manifest = FileRecord {manifest.size(), sha256_of_file(manifest_path.string())};
    temporary.publish_as(archive_path, false);
    return record;
}

// Records of archives published before uncompressed sizes were recorded get theirs from the
// archive in the tree, once it is the very file the record describes; an archive that is not
// there, differs or cannot be read keeps its record as it is (installers then check the space
// for the download alone).
void add_missing_uncompressed_sizes(const fs::path &root, ReleaseIntegrity &integrity)
{
    for (auto &[relative, record] : integrity.archives) {
        const fs::path archive_path = root / relative;
        std::error_code error;
        if (record.uncompressed_size || !fs::is_regular_file(archive_path, error)
            || fs::file_size(archive_path, error) != record.size || error
            || sha256_of_file(archive_path.string()) != record.sha256)
            continue;
        std::ifstream in(archive_path, std::ios::binary);
        const zip_layout::ReadAt read_at
            = [&in](std::uint64_t offset, void *data, std::size_t size) {
                  in.clear();
                  in.seekg(static_cast<std::streamoff>(offset));
                  in.read(static_cast<char *>(data), static_cast<std::streamsize>(size));
                  return static_cast<std::size_t>(in.gcount()) == size;
              };
        try {
            std::uint64_t total = 0;
            for (const zip_layout::MemberRecord &member :
                 zip_layout::read_layout(record.size, read_at).members)
                total = zip_layout::add_checked(total, member.uncompressed_size,
                                                "the members' sizes");
            record.uncompressed_size = total;
        } catch (const std::exception &) {
            // Not an archive this tool can read: its record stays as it was published.
        }
    }
}

// Scalars are written double-quoted so that a version like "1.10" stays a string for every
// YAML reader; the rest of the document keeps its shape and member order.
void emit(YAML::Emitter &out, const YAML::Node &node)
{
    switch (node.Type()) {
    case YAML::NodeType::Map:
        out << YAML::BeginMap;
        for (const auto &member : node) {
            out << YAML::Key << member.first.Scalar() << YAML::Value;
            emit(out, member.second);
        }
        out << YAML::EndMap;
        break;
    case YAML::NodeType::Sequence:
        out << YAML::BeginSeq;
        for (const auto &item : node)
            emit(out, item);
        out << YAML::EndSeq;
        break;
    case YAML::NodeType::Scalar:
        out << YAML::DoubleQuoted << node.Scalar();
        break;
    default:
        out << YAML::Null;
        break;
    }
}

// The whole document: the OS sections and anything else as they were read, then the rollout
// section (when there is one) and the integrity section, always last.
std::string versions_text(const YAML::Node &versions, const RolloutSection &rollout,
                          const ReleaseIntegrity &integrity)
{
    YAML::Emitter out;
    out << YAML::BeginMap;
    for (const auto &member : versions) {
        if (member.first.Scalar() == INTEGRITY_KEY || member.first.Scalar() == ROLLOUT_KEY)
            continue;
        out << YAML::Key << member.first.Scalar() << YAML::Value;
        emit(out, member.second);
    }
    emit_release_rollout(out, rollout);
    emit_release_integrity(out, integrity);
    out << YAML::EndMap;
    if (!out.good())
        throw std::runtime_error(std::string("cannot write versions: ") + out.GetLastError());
    return std::string(out.c_str()) + "\n";
}

// The content in a temporary file beside path, not yet published.
std::unique_ptr<TemporaryFile> write_temporary(const fs::path &path, const std::string &content)
{
    auto temporary = std::make_unique<TemporaryFile>(path);
    std::ofstream out(temporary->path(), std::ios::binary | std::ios::trunc);
    out << content;
    out.flush();
    if (!out)
        throw std::runtime_error("cannot write " + temporary->path().string());
    return temporary;
}

void write_file_atomically(const fs::path &path, const std::string &content)
{
    write_temporary(path, content)->publish_as(path, true);
}

// The tree's publication lock, held from construction to destruction. Waits for another
// publication that holds it, after telling on_waiting.
class TreeLock
{
public:
    TreeLock(const fs::path &root, const std::function<void()> &on_waiting)
    {
        fs::create_directories(root);
        const fs::path path = root / PUBLISH_LOCK_FILE_NAME;
        file_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (file_ < 0)
            fail_with_errno("cannot open " + path.string());
        if (::flock(file_, LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno != EWOULDBLOCK)
            fail_and_close("cannot lock " + path.string());
        if (on_waiting)
            on_waiting();
        int result = 0;
        do {
            result = ::flock(file_, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        if (result != 0)
            fail_and_close("cannot lock " + path.string());
    }
    ~TreeLock() { ::close(file_); }
    TreeLock(const TreeLock &) = delete;
    TreeLock &operator=(const TreeLock &) = delete;

private:
    [[noreturn]] void fail_and_close(const std::string &what)
    {
        const int error = errno;
        ::close(file_);
        errno = error;
        fail_with_errno(what);
    }

    int file_ = -1;
};

std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

YAML::Node load_versions(const std::optional<std::string> &content, const fs::path &file)
{
    if (!content)
        return YAML::Node(YAML::NodeType::Map);
    YAML::Node document = YAML::Load(*content);
    if (document.IsNull())
        return YAML::Node(YAML::NodeType::Map);
    if (!document.IsMap())
        throw std::runtime_error(file.string() + " is not a mapping");
    return document;
}

std::optional<std::string> read_file_if_present(const fs::path &path)
{
    if (!fs::exists(fs::symlink_status(path)))
        return std::nullopt;
    return read_file(path);
}

// A signed tree is only ever extended by a publication that can show it holds the key the
// present file was signed with; otherwise the new signature would vouch for whatever the tree
// holds now.
void check_present_signature(const std::optional<std::string> &versions,
                             const std::optional<std::string> &signature,
                             const std::optional<std::string> &public_key)
{
    if (!signature)
        return;
    if (!public_key)
        throw std::runtime_error(std::string("the tree is signed (") + SIGNATURE_FILE_NAME
                                 + "); publishing into it needs --signing-key");
    if (!versions)
        return;
    bool valid = false;
    try {
        valid = verify_ed25519(*public_key, *versions, decode_signature_file(*signature));
    } catch (const std::exception &error) {
        throw std::runtime_error(std::string(SIGNATURE_FILE_NAME) + ": " + error.what());
    }
    if (!valid)
        throw std::runtime_error(std::string(VERSIONS_FILE_NAME)
                                 + " does not match its signature under this key: it was changed "
                                   "outside publish_release, or signed with another key");
}

// Creates a file that must not exist yet, with the given mode, and writes all of content.
void write_new_file(const fs::path &path, const std::string &content, mode_t mode)
{
    const int file
        = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (file < 0)
        fail_with_errno("cannot create " + path.string());
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t result = ::write(file, content.data() + written, content.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0) {
            const int error = errno;
            ::close(file);
            ::unlink(path.c_str());
            errno = error;
            fail_with_errno("cannot write " + path.string());
        }
        written += static_cast<std::size_t>(result);
    }
    if (::close(file) != 0)
        fail_with_errno("cannot write " + path.string());
}

bool list_contains(const YAML::Node &section, const char *key, const std::string &version)
{
    if (!section || !section.IsMap() || !section[key])
        return false;
    const YAML::Node list = section[key];
    if (!list.IsSequence())
        throw std::runtime_error(std::string(key) + " is not a list");
    return std::any_of(list.begin(), list.end(),
                       [&](const YAML::Node &item) { return item.Scalar() == version; });
}

// Both files are complete before either is published; the signature goes first, and the
// previous one is put back if the versions file cannot follow it.
void write_versions(const fs::path &root, const std::string &text,
                    const std::optional<std::string> &signing_key,
                    const std::optional<std::string> &present_signature,
                    std::vector<fs::path> &written)
{
    const fs::path versions_path = root / VERSIONS_FILE_NAME;
    const fs::path signature_path = root / SIGNATURE_FILE_NAME;
    auto versions_file = write_temporary(versions_path, text);
    if (signing_key) {
        auto signature_file = write_temporary(
            signature_path, encode_signature_file(sign_ed25519(*signing_key, text)));
        signature_file->publish_as(signature_path, true);
        try {
            versions_file->publish_as(versions_path, true);
        } catch (...) {
            std::error_code ignored;
            if (present_signature)
                write_file_atomically(signature_path, *present_signature);
            else
                fs::remove(signature_path, ignored);
            throw;
        }
        written.push_back(SIGNATURE_FILE_NAME);
        written.push_back(VERSIONS_FILE_NAME);
    } else {
        versions_file->publish_as(versions_path, true);
        written.push_back(VERSIONS_FILE_NAME);
    }
}

// The end of the records' validity, valid_days from now (the system clock unless given).
std::int64_t expiry_after(int valid_days, std::optional<std::int64_t> now)
{
    if (valid_days < 1 || valid_days > kMaxValidDays)
        throw std::runtime_error("the validity must be 1 to " + std::to_string(kMaxValidDays)
                                 + " days, not " + std::to_string(valid_days));
    const std::int64_t start = now ? *now : static_cast<std::int64_t>(std::time(nullptr));
    return start + std::int64_t {valid_days} * 86400;
}

struct Part
{
    ArchiveKind kind;
    fs::path source;
    std::string top_level_name;
};

void check_application_folder(const fs::path &folder, const TargetOs &os)
{
    if (!fs::is_directory(folder))
        throw std::runtime_error("application folder not found: " + folder.string());
    std::vector<std::string> required {os.executable};
    required.insert(required.end(), os.required_icons.begin(), os.required_icons.end());
    for (const std::string &relative : required) {
        if (!fs::is_regular_file(folder / relative))
            throw std::runtime_error("application folder lacks " + relative + ": "
                                     + folder.string());
    }
    if (os.name != "Windows" && ::access((folder / os.executable).c_str(), X_OK) != 0)
        throw std::runtime_error("not executable: " + (folder / os.executable).string());
}

} // namespace

std::optional<TargetOs> TargetOs::from_name(const std::string &name)
{
    const std::string key = upper(name);
    const std::string icons = "vesk/assets/ui/icons/";
    if (key == "WINDOWS")
        return TargetOs {"Windows",      key, "Pictoriva", "qilm.exe", {icons + "qilm.ico"},
                         "installer.exe"};
    if (key == "DARWIN")
        return TargetOs {"Darwin",       key, "Pictoriva.app", "Contents/MacOS/qilm", {},
                         "installer.app"};
    if (key == "LINUX")
        return TargetOs {
            "Linux",    key, "Pictoriva", "qilm", {icons + "qilm.png", icons + "qilm.ico"},
            "installer"};
    return std::nullopt;
}

std::string archive_relative_path(ArchiveKind kind, const std::string &version, const TargetOs &os)
{
    return release::archive_relative_path(kind, version, os.name, "qilm");
}

namespace {

// The archives a request asks for, each source checked; throws for a request that cannot be
// published (a version that is no name, a missing source or licence, nothing to publish).
std::vector<Part> checked_parts(const PublishRequest &request)
{
    if (!is_valid_version(request.version))
        throw std::runtime_error("invalid version \"" + request.version
                                 + "\" (letters, digits, '.', '_', '-')");
    std::vector<Part> parts;
    if (request.application_folder) {
        check_application_folder(*request.application_folder, request.os);
        parts.push_back(
            {ArchiveKind::Application, *request.application_folder, request.os.application_folder});
    }
    if (request.models_folder) {
        if (!fs::is_directory(*request.models_folder))
            throw std::runtime_error("models folder not found: " + request.models_folder->string());
        parts.push_back({ArchiveKind::Models, *request.models_folder, "models"});
    }
    if (request.installer) {
        if (!fs::exists(*request.installer))
            throw std::runtime_error("installer not found: " + request.installer->string());
        parts.push_back({ArchiveKind::Binaries, *request.installer, request.os.installer_name});
    }
    if (parts.empty())
        throw std::runtime_error("nothing to publish: give --application, --models or "
                                 "--installer");
    if (request.license_file && !fs::is_regular_file(*request.license_file))
        throw std::runtime_error("licence file not found: " + request.license_file->string());
    return parts;
}

struct SigningKeys
{
    std::optional<std::string> signing_key; // PEM; none: the tree stays unsigned
    std::optional<std::string> public_key;
};

SigningKeys read_signing_keys(const std::optional<fs::path> &signing_key)
{
    SigningKeys keys;
    if (!signing_key)
        return keys;
    keys.signing_key = read_file(*signing_key);
    try {
        keys.public_key = public_key_of(*keys.signing_key);
    } catch (const CryptoError &error) {
        throw std::runtime_error(signing_key->string() + ": " + error.what());
    }
    return keys;
}

// What the tree holds before this publication: the versions file (its signature checked) and
// the archives' records.
struct PresentTree
{
    YAML::Node versions;
    std::optional<std::string> signature;
    RolloutSection rollout;
    ReleaseIntegrity integrity;
};

PresentTree read_present_tree(const fs::path &root, const TargetOs &os,
                              const std::optional<std::string> &public_key)
{
    PresentTree tree;
    const fs::path versions_path = root / VERSIONS_FILE_NAME;
    const std::optional<std::string> present_versions = read_file_if_present(versions_path);
    tree.signature = read_file_if_present(root / SIGNATURE_FILE_NAME);
    check_present_signature(present_versions, tree.signature, public_key);
    tree.versions = load_versions(present_versions, versions_path);
    if (const YAML::Node section = tree.versions[os.versions_key]; section && !section.IsMap())
        throw std::runtime_error(os.versions_key + " is not a mapping");
    tree.rollout = read_release_rollout(tree.versions);
    tree.integrity = read_release_integrity(tree.versions);
    add_missing_uncompressed_sizes(root, tree.integrity);
    return tree;
}

// A share given on the command line: 0 to 100.
void check_share(const std::optional<int> &percent)
{
    if (percent && (*percent < 0 || *percent > 100))
        throw std::runtime_error("the rollout share must be 0 to 100 percent, not "
                                 + std::to_string(*percent));
}

// Sets a version's share: at 100 it is offered to every installation and its entry goes.
void set_share(ReleaseRollout &entries, const std::string &version, int percent,
               bool fresh_installs)
{
    if (const VersionRollout *present = entries.find(version); present && present->withdrawn)
        throw std::runtime_error("version " + version
                                 + " is withdrawn; a withdrawn version is never offered again");
    VersionRollout &entry = entries.versions[version];
    entry.percent = percent < 100 ? std::optional<int>(percent) : std::nullopt;
    entry.fresh_installs = percent < 100 && fresh_installs;
    if (entry == VersionRollout {})
        entries.versions.erase(version);
}

bool listed_anywhere(const YAML::Node &section, const std::string &version)
{
    for (const char *key : {"APPLICATION", "MODEL", "BINARIES"}) {
        if (list_contains(section, key, version))
            return true;
    }
    return false;
}

// No part is published or listed yet: checked before the first file is written.
void check_not_published(const std::vector<Part> &parts, const PublishRequest &request,
                         const YAML::Node &section)
{
    for (const Part &part : parts) {
        const std::string relative = archive_relative_path(part.kind, request.version, request.os);
        if (fs::exists(request.root / relative))
            throw std::runtime_error("already published: " + relative);
        if (list_contains(section, list_key(part.kind), request.version))
            throw std::runtime_error("version " + request.version + " is already listed in "
                                     + request.os.versions_key + "/" + list_key(part.kind));
    }
}

// Writes each part's archive (and its manifest) and records it; what is made goes into created.
void write_archives(const std::vector<Part> &parts, const PublishRequest &request,
                    ReleaseIntegrity &integrity, std::vector<fs::path> &created,
                    std::vector<fs::path> &written)
{
    for (const Part &part : parts) {
        const std::string relative = archive_relative_path(part.kind, request.version, request.os);
        integrity.archives[relative]
            = write_archive(request.root / relative, part.source, part.top_level_name, created);
        created.push_back(request.root / relative);
        written.push_back(manifest_path_of(relative));
        written.push_back(relative);
    }
}

// The licence given, or the default one where the tree has none yet.
void write_license(const PublishRequest &request, std::vector<fs::path> &written)
{
    const fs::path license_path = request.root / LICENSE_RELATIVE_PATH;
    if (!request.license_file && fs::exists(license_path))
        return;
    write_file_atomically(license_path,
                          request.license_file ? read_file(*request.license_file)
                                               : default_license_text());
    written.push_back(LICENSE_RELATIVE_PATH);
}

// Lists the version under each part's key of the OS's section, made when missing.
void list_version(YAML::Node &versions, const std::vector<Part> &parts,
                  const PublishRequest &request)
{
    YAML::Node section = versions[request.os.versions_key];
    if (!section) {
        section = YAML::Node(YAML::NodeType::Map);
        versions[request.os.versions_key] = section;
    }
    for (const char *key : {"APPLICATION", "MODEL", "BINARIES"}) {
        if (!section[key])
            section[key] = YAML::Node(YAML::NodeType::Sequence);
    }
    for (const Part &part : parts)
        section[list_key(part.kind)].push_back(request.version);
}

} // namespace

PublishResult publish(const PublishRequest &request)
{
    PublishResult result;
    std::vector<fs::path> created; // removed again if the publication fails
    std::optional<TreeLock> lock; // kept until that is done, too
    try {
        const std::vector<Part> parts = checked_parts(request);
        check_share(request.rollout_percent);
        const SigningKeys keys = read_signing_keys(request.signing_key);
        // Held until the new versions.yaml is in place, so that no other publication reads the
        // file in between and writes back a copy without this version.
        lock.emplace(request.root, request.on_waiting);
        PresentTree tree = read_present_tree(request.root, request.os, keys.public_key);
        check_not_published(parts, request, tree.versions[request.os.versions_key]);
        // A version published anew has no entry yet, unless one was left for it by hand.
        tree.rollout[request.os.versions_key].versions.erase(request.version);
        if (request.rollout_percent)
            set_share(tree.rollout[request.os.versions_key], request.version,
                      *request.rollout_percent, request.fresh_installs);
        if (tree.rollout[request.os.versions_key].versions.empty())
            tree.rollout.erase(request.os.versions_key);

        write_archives(parts, request, tree.integrity, created, result.written);
        tree.integrity.serial = tree.integrity.serial.value_or(0) + 1;
        write_license(request, result.written);
        list_version(tree.versions, parts, request);
        tree.integrity.expires = expiry_after(request.valid_days, request.now);
        write_versions(request.root, versions_text(tree.versions, tree.rollout, tree.integrity),
                       keys.signing_key, tree.signature, result.written);
        result.ok = true;
    } catch (const std::exception &error) {
        std::error_code ignored;
        for (const fs::path &path : created)
            fs::remove(path, ignored);
        result.ok = false;
        result.error = error.what();
        result.written.clear();
    }
    return result;
}

PublishResult change_offer(const OfferRequest &request)
{
    PublishResult result;
    try {
        if (!is_valid_version(request.version))
            throw std::runtime_error("invalid version \"" + request.version
                                     + "\" (letters, digits, '.', '_', '-')");
        if (request.withdraw == request.rollout_percent.has_value())
            throw std::runtime_error("give either a rollout share or a version to withdraw");
        check_share(request.rollout_percent);
        const SigningKeys keys = read_signing_keys(request.signing_key);
        const std::int64_t expires = expiry_after(request.valid_days, request.now);
        const TreeLock lock(request.root, request.on_waiting);
        PresentTree tree = read_present_tree(request.root, request.os, keys.public_key);
        if (!listed_anywhere(tree.versions[request.os.versions_key], request.version))
            throw std::runtime_error("version " + request.version + " is not published for "
                                     + request.os.name + " in " + request.root.string());
        ReleaseRollout &entries = tree.rollout[request.os.versions_key];
        if (request.withdraw)
            entries.versions[request.version] = VersionRollout {.withdrawn = true};
        else
            set_share(entries, request.version, *request.rollout_percent, request.fresh_installs);
        if (entries.versions.empty())
            tree.rollout.erase(request.os.versions_key);
        tree.integrity.serial = tree.integrity.serial.value_or(0) + 1;
        tree.integrity.expires = expires;
        write_versions(request.root, versions_text(tree.versions, tree.rollout, tree.integrity),
                       keys.signing_key, tree.signature, result.written);
        result.ok = true;
    } catch (const std::exception &error) {
        result.ok = false;
        result.error = error.what();
        result.written.clear();
    }
    return result;
}

PublishResult resign(const ResignRequest &request)
{
    PublishResult result;
    try {
        const std::string signing_key = read_file(request.signing_key);
        std::string public_key;
        try {
            public_key = public_key_of(signing_key);
        } catch (const CryptoError &error) {
            throw std::runtime_error(request.signing_key.string() + ": " + error.what());
        }
        const std::int64_t expires = expiry_after(request.valid_days, request.now);
        const TreeLock lock(request.root, request.on_waiting);
        const fs::path versions_path = request.root / VERSIONS_FILE_NAME;
        const std::optional<std::string> present_versions = read_file_if_present(versions_path);
        const std::optional<std::string> present_signature
            = read_file_if_present(request.root / SIGNATURE_FILE_NAME);
        if (!present_versions)
            throw std::runtime_error("nothing to sign again: " + versions_path.string()
                                     + " does not exist");
        // What is signed again must be what was signed before: the key vouches for no change.
        if (!present_signature)
            throw std::runtime_error(std::string("the tree is not signed (no ")
                                     + SIGNATURE_FILE_NAME
                                     + "); publish a version with --signing-key first");
        check_present_signature(present_versions, present_signature, public_key);
        const YAML::Node versions = load_versions(present_versions, versions_path);
        ReleaseIntegrity integrity = read_release_integrity(versions);
        add_missing_uncompressed_sizes(request.root, integrity);
        // A higher serial, so that installers which have accepted the previous file take this
        // one, and the previous one can never again be offered in its place.
        integrity.serial = integrity.serial.value_or(0) + 1;
        integrity.expires = expires;
        write_versions(request.root,
                       versions_text(versions, read_release_rollout(versions), integrity),
                       signing_key, present_signature, result.written);
        result.ok = true;
    } catch (const std::exception &error) {
        result.ok = false;
        result.error = error.what();
        result.written.clear();
    }
    return result;
}

void generate_signing_key(const fs::path &private_key_file, const fs::path &public_key_file)
{
    for (const fs::path &path : {private_key_file, public_key_file}) {
        if (fs::exists(fs::symlink_status(path)))
            throw std::runtime_error("will not overwrite " + path.string());
    }
    const KeyPair pair = generate_ed25519_key_pair();
    write_new_file(private_key_file, pair.private_key_pem, 0600);
    try {
        write_new_file(public_key_file, pair.public_key_pem, 0644);
    } catch (...) {
        ::unlink(private_key_file.c_str());
        throw;
    }
}

} // namespace vesk::release
