// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Record layouts as the ZIP application note gives them; the readers follow libzip's choices
// where the note leaves room (which end record counts, ZIP64 values only for saturated fields,
// the first ZIP64 extra field), so that both read the same central directory.

#include "vesk/engine/archive/zip_layout.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace vesk::zip_layout {

namespace {

// Fixed parts of the records; variable name, extra and comment fields follow each one.
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndRecordSize = 56;
constexpr std::size_t kCentralEntrySize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
// The end record's comment length is a 16-bit field, so the end record starts within this many
// bytes plus its own size of the file's end.
constexpr std::size_t kMaxCommentSize = 65535;
// The central directory is read in pieces of this size, never whole: its declared size is
// outside input.
constexpr std::size_t kReadPieceSize = 64 * 1024;

constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kSaturated16 = 0xFFFF;
constexpr std::uint32_t kSaturated32 = 0xFFFFFFFF;

// Assembles count bytes, least significant first: for {0x34, 0x12} and count 2 the loop yields
// 0x12 and then 0x1234. The caller must have count readable bytes at bytes.
std::uint64_t little_endian(const unsigned char *bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

std::uint16_t u16(const unsigned char *bytes)
{
    return static_cast<std::uint16_t>(little_endian(bytes, 2));
}
std::uint32_t u32(const unsigned char *bytes)
{
    return static_cast<std::uint32_t>(little_endian(bytes, 4));
}
std::uint64_t u64(const unsigned char *bytes)
{
    return little_endian(bytes, 8);
}

// Compares signature.size() bytes, so the caller must have that many available; every signature
// here is four bytes long.
bool has_signature(const unsigned char *bytes, std::string_view signature)
{
    return std::equal(signature.begin(), signature.end(), bytes,
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

[[noreturn]] void refuse(const std::string &reason)
{
    throw std::runtime_error(reason);
}

// ReadAt reports only whether all size bytes arrived, so a short read at the file's end is refused
// like a failed one.
void read_exactly(const ReadAt &read_at, std::uint64_t offset, void *data, std::size_t size,
                  const char *what)
{
    if (!read_at(offset, data, size))
        refuse(std::string("cannot read the ") + what);
}

// Sequential reads over [offset, end) through a bounded buffer.
class PieceReader
{
public:
    PieceReader(const ReadAt &read_at, std::uint64_t offset, std::uint64_t end)
        : read_at_(read_at), next_(offset), end_(end)
    { }

    // Bytes of the range not yet fetched plus those fetched but not yet taken; zero once every
    // byte of the range has been handed out.
    std::uint64_t left() const { return end_ - next_ + (buffer_.size() - used_); }

    // `size` bytes, or refusal when the range ends first.
    std::string take(std::size_t size)
    {
        std::string bytes;
        bytes.reserve(size);
        while (bytes.size() < size) {
            if (used_ == buffer_.size()) {
                // An exhausted buffer with next_ at end_ means the whole range was consumed, so a
                // request past it is refused instead of reading beyond the central directory.
                if (next_ == end_)
                    refuse("the central directory ends inside an entry");
                // Each refill is at most kReadPieceSize and never passes end_, so memory stays
                // bounded whatever directory size is declared.
                buffer_.resize(static_cast<std::size_t>(
                    std::min<std::uint64_t>(kReadPieceSize, end_ - next_)));
                read_exactly(read_at_, next_, buffer_.data(), buffer_.size(), "central directory");
                next_ += buffer_.size();
                used_ = 0;
            }
            const std::size_t taken = std::min(size - bytes.size(), buffer_.size() - used_);
            bytes.append(buffer_.data() + used_, taken);
            used_ += taken;
        }
        return bytes;
    }

private:
    const ReadAt &read_at_;
    std::uint64_t next_;
    std::uint64_t end_;
    std::string buffer_;
    std::size_t used_ = 0;
};

struct EndRecord
{
    // File offset of the classic end record's signature; the central directory must end at or
    // before it.
    std::uint64_t position = 0;
    std::uint32_t disk = 0;
    std::uint32_t directory_disk = 0;
    // Widened to 64 bits so the ZIP64 end record's values can replace the classic ones in place.
    std::uint64_t entries_on_disk = 0;
    std::uint64_t entries = 0;
    std::uint64_t directory_size = 0;
    std::uint64_t directory_offset = 0;
};

// The ZIP64 end record replaces the values of the classic one; a classic value that is not
// saturated must agree with it.
void apply_zip64_end_record(EndRecord &end, const ReadAt &read_at)
{
    // Checked first so the subtractions below cannot wrap: the locator needs 20 bytes and the
    // ZIP64 record 56 before the classic end record.
    if (end.position < kZip64LocatorSize + kZip64EndRecordSize)
        refuse("the ZIP64 end record does not fit before its locator");
    std::array<unsigned char, kZip64LocatorSize> locator {};
    read_exactly(read_at, end.position - kZip64LocatorSize, locator.data(), locator.size(),
                 "ZIP64 locator");
    const std::uint64_t record_offset = u64(&locator[8]);
    // Locator offset 4 holds the disk of the ZIP64 end record and offset 16 the total number of
    // disks; anything but disk 0 of at most one disk is refused.
    if (u32(&locator[4]) != 0 || u32(&locator[16]) > 1)
        refuse("the archive spans several disks");
    // The record must end before the locator starts: with the classic end record at 1000, the
    // latest allowed record offset is 1000 - 20 - 56 = 924.
    if (record_offset > end.position - kZip64LocatorSize - kZip64EndRecordSize)
        refuse("the ZIP64 end record lies outside the archive");
    std::array<unsigned char, kZip64EndRecordSize> record {};
    read_exactly(read_at, record_offset, record.data(), record.size(), "ZIP64 end record");
    if (!has_signature(record.data(), "PK\x06\x06"))
        refuse("the ZIP64 end record is missing");
    // Copy kept before the fields are overwritten, for the agreement check below.
    const EndRecord classic = end;
    end.disk = u32(&record[16]);
    end.directory_disk = u32(&record[20]);
    end.entries_on_disk = u64(&record[24]);
    end.entries = u64(&record[32]);
    end.directory_size = u64(&record[40]);
    end.directory_offset = u64(&record[48]);
    auto agrees = [](std::uint64_t classic_value, std::uint64_t saturated, std::uint64_t value) {
        return classic_value == saturated || classic_value == value;
    };
    // A saturated classic field defers to ZIP64 and any other must match: classic entries 5 with
    // ZIP64 entries 5 passes, 0xFFFF with 70000 passes, 5 with 6 is refused.
    if (!agrees(classic.disk, kSaturated16, end.disk)
        || !agrees(classic.directory_disk, kSaturated16, end.directory_disk)
        || !agrees(classic.entries_on_disk, kSaturated16, end.entries_on_disk)
        || !agrees(classic.entries, kSaturated16, end.entries)
        || !agrees(classic.directory_size, kSaturated32, end.directory_size)
        || !agrees(classic.directory_offset, kSaturated32, end.directory_offset))
        refuse("the end records disagree");
}

// Every end record signature in the tail that could describe a central directory. libzip may
// choose among several, so more than one is an ambiguity this reader does not resolve.
EndRecord find_end_record(std::uint64_t file_size, const ReadAt &read_at)
{
    if (file_size < kEndRecordSize)
        refuse("not a ZIP archive (too short)");
    // 22 + 65535 + 20 bytes: the largest end record with its comment, plus room for a ZIP64
    // locator just before it; a shorter file is read whole from offset 0.
    const std::uint64_t tail_size
        = std::min<std::uint64_t>(file_size, kEndRecordSize + kMaxCommentSize + kZip64LocatorSize);
    const std::uint64_t tail_offset = file_size - tail_size;
    std::string tail(static_cast<std::size_t>(tail_size), '\0');
    read_exactly(read_at, tail_offset, tail.data(), tail.size(), "end of the archive");
    const auto *bytes = reinterpret_cast<const unsigned char *>(tail.data());

    std::vector<EndRecord> plausible;
    // Every offset where a whole end record fits is tried, since a comment or member data may hold
    // the same four bytes.
    for (std::size_t at = 0; at + kEndRecordSize <= tail.size(); ++at) {
        if (!has_signature(bytes + at, "PK\x05\x06"))
            continue;
        EndRecord end;
        end.position = tail_offset + at;
        end.disk = u16(bytes + at + 4);
        end.directory_disk = u16(bytes + at + 6);
        end.entries_on_disk = u16(bytes + at + 8);
        end.entries = u16(bytes + at + 10);
        end.directory_size = u32(bytes + at + 12);
        end.directory_offset = u32(bytes + at + 16);
        // A locator directly before the signature makes the candidate ZIP64; read failures inside
        // apply_zip64_end_record also throw std::runtime_error, so an unreadable ZIP64 record
        // drops the candidate as well.
        if (at >= kZip64LocatorSize
            && has_signature(bytes + at - kZip64LocatorSize, "PK\x06\x07")) {
            try {
                apply_zip64_end_record(end, read_at);
            } catch (const std::runtime_error &) {
                // libzip would not take this record either; it is not plausible.
                continue;
            }
        }
        // Written without adding offset and size, so large values cannot wrap: offset 100 and size
        // 50 fit an end record at 150 or later but not one at 140.
        const bool in_bounds = end.directory_offset <= end.position
            && end.directory_size <= end.position - end.directory_offset;
        if (in_bounds)
            plausible.push_back(end);
    }
    if (plausible.empty())
        refuse("not a ZIP archive (no end of central directory record)");
    if (plausible.size() > 1)
        refuse("the archive has more than one end of central directory record");
    const EndRecord &end = plausible.front();
    // Checked on the single remaining candidate: both disk numbers must be 0 and the entries on
    // this disk must be all the entries.
    if (end.disk != 0 || end.directory_disk != 0 || end.entries_on_disk != end.entries)
        refuse("the archive spans several disks");
    return end;
}

MemberRecord read_central_entry(PieceReader &reader)
{
    const std::string fixed = reader.take(kCentralEntrySize);
    const auto *bytes = reinterpret_cast<const unsigned char *>(fixed.data());
    if (!has_signature(bytes, "PK\x01\x02"))
        refuse("a central directory entry has no signature");
    MemberRecord member;
    // Central entry offsets 20, 24, 28, 30, 32, 34 and 42 hold the compressed size, uncompressed
    // size, name, extra and comment lengths, starting disk and local header offset.
    std::uint64_t compressed = u32(bytes + 20);
    std::uint64_t uncompressed = u32(bytes + 24);
    const std::uint16_t name_length = u16(bytes + 28);
    const std::uint16_t extra_length = u16(bytes + 30);
    const std::uint16_t comment_length = u16(bytes + 32);
    const std::uint16_t start_disk = u16(bytes + 34);
    std::uint64_t offset = u32(bytes + 42);
    member.name = reader.take(name_length);
    const std::string extra = reader.take(extra_length);
    // The comment is taken only to advance the reader to the next entry.
    reader.take(comment_length);

    if (compressed == kSaturated32 || uncompressed == kSaturated32 || offset == kSaturated32) {
        // The first ZIP64 field holds, in this order, the values whose fields are saturated.
        const auto *field = reinterpret_cast<const unsigned char *>(extra.data());
        std::size_t at = 0;
        // Fields are walked as id, size and data; one whose size runs past the extra data ends the
        // walk, leaving the saturated values as read.
        while (at + 4 <= extra.size()) {
            const std::uint16_t id = u16(field + at);
            const std::uint16_t size = u16(field + at + 2);
            if (at + 4 + size > extra.size())
                break;
            if (id == kZip64ExtraId) {
                std::size_t used = 0;
                auto next_value = [&](std::uint64_t &value, std::size_t width) {
                    if (used + width > size)
                        refuse("a ZIP64 field is too short");
                    value = little_endian(field + at + 4 + used, static_cast<int>(width));
                    used += width;
                };
                // The order uncompressed, compressed, offset, disk is fixed, and only saturated
                // fields have a value: with only the compressed size saturated, it takes the
                // field's first eight bytes.
                if (uncompressed == kSaturated32)
                    next_value(uncompressed, 8);
                if (compressed == kSaturated32)
                    next_value(compressed, 8);
                if (offset == kSaturated32)
                    next_value(offset, 8);
                // The disk number is consumed so the field's length is checked; its value is not
                // kept.
                if (start_disk == kSaturated16) {
                    std::uint64_t disk = 0;
                    next_value(disk, 4);
                }
                break;
            }
            at += 4 + size;
        }
    }
    member.compressed_size = compressed;
    member.uncompressed_size = uncompressed;
    member.local_header_offset = offset;
    return member;
}

} // namespace

std::uint64_t add_checked(std::uint64_t a, std::uint64_t b, const char *what)
{
    // Tests against the headroom instead of the sum, which could wrap: a = max - 1 with b = 2
    // throws, with b = 1 gives max. std::overflow_error derives from std::runtime_error, so
    // callers catching the latter see it too.
    if (b > std::numeric_limits<std::uint64_t>::max() - a)
        throw std::overflow_error(std::string(what) + " do not fit in 64 bits");
    return a + b;
}

Layout read_layout(std::uint64_t file_size, const ReadAt &read_at)
{
    const EndRecord end = find_end_record(file_size, read_at);
    Layout layout;
    layout.central_directory_offset = end.directory_offset;
    layout.central_directory_size = end.directory_size;
    // Each entry takes at least its fixed part: a count beyond that is a lie, not a reason to
    // reserve memory.
    if (end.entries > end.directory_size / kCentralEntrySize)
        refuse("the central directory is too small for its entries");
    // Bounded by the check above: a 460-byte directory allows at most 460 / 46 = 10 entries to be
    // reserved.
    layout.members.reserve(static_cast<std::size_t>(end.entries));
    // The reader covers exactly the declared directory, so an entry claiming more bytes than
    // remain is refused instead of reading into the end records.
    PieceReader reader(read_at, end.directory_offset, end.directory_offset + end.directory_size);
    for (std::uint64_t i = 0; i < end.entries; ++i)
        layout.members.push_back(read_central_entry(reader));
    // Entries must fill the declared size exactly: ten entries of 46 bytes with empty names,
    // extras and comments leave nothing over in 460 bytes.
    if (reader.left() != 0)
        refuse("the central directory holds more than its entries");
    return layout;
}

void check_extents(const Layout &layout, const ReadAt &read_at)
{
    struct Extent
    {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        std::size_t member = 0;
    };
    std::vector<Extent> extents;
    extents.reserve(layout.members.size());
    for (std::size_t i = 0; i < layout.members.size(); ++i) {
        const MemberRecord &member = layout.members[i];
        const std::string quoted = "\"" + member.name + "\"";
        // The header's 30 bytes must fit before the central directory; the comparison is split so
        // offset + 30 cannot wrap.
        if (member.local_header_offset > layout.central_directory_offset
            || layout.central_directory_offset - member.local_header_offset < kLocalHeaderSize)
            refuse("the local header of " + quoted + " lies outside the member data");
        std::array<unsigned char, kLocalHeaderSize> header {};
        read_exactly(read_at, member.local_header_offset, header.data(), header.size(),
                     "local header");
        if (!has_signature(header.data(), "PK\x03\x04"))
            refuse("the member " + quoted + " has no local header");
        // Uses the local header's own name length (offset 26) and extra length (offset 28), which
        // may differ from the central entry's: a header at 0 with a 5-byte name, no extra and 100
        // compressed bytes spans 0 to 135.
        const std::uint64_t data_start
            = member.local_header_offset + kLocalHeaderSize + u16(&header[26]) + u16(&header[28]);
        const std::uint64_t end = add_checked(data_start, member.compressed_size, "member sizes");
        if (end > layout.central_directory_offset)
            refuse("the data of " + quoted + " runs into the central directory");
        // The extent starts at the local header, not at the data, so one member's header inside
        // another's data counts as an overlap.
        extents.push_back({member.local_header_offset, end, i});
    }
    std::sort(extents.begin(), extents.end(),
              [](const Extent &a, const Extent &b) { return a.start < b.start; });
    // Comparing neighbours is enough: until the first overlap the sorted extents are disjoint, so
    // the previous one has the furthest end of all before it; equal starts always overlap, since
    // every extent is at least 30 bytes long.
    for (std::size_t i = 1; i < extents.size(); ++i) {
        if (extents[i].start < extents[i - 1].end)
            refuse("the members \"" + layout.members[extents[i - 1].member].name + "\" and \""
                   + layout.members[extents[i].member].name + "\" overlap in the archive");
    }
}

} // namespace vesk::zip_layout
