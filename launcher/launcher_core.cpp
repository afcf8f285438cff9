// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "launcher_core.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace vesk::launcher {

namespace {
// Read by stop_on_limit without a lock. The atomic lets a fuzz target install its handler while
// other threads may already be running.
std::atomic<void (*)()> limit_handler {nullptr};
} // namespace

void stop_on_limit()
{
    // The handler runs first. If it returns, the process still aborts, so only a throwing handler
    // leaves this call.
    if (const auto handler = limit_handler.load())
        handler();
    std::abort();
}

void set_limit_handler(void (*handler)())
{
    limit_handler.store(handler);
}

namespace {

// Widens each byte to one code unit, so it is only fit for ASCII text such as the decimal digits
// from std::to_string.
os_string to_os_text(std::string_view ascii)
{
    return os_string(ascii.begin(), ascii.end());
}

// Folds only ASCII A to Z on both sides, and every other code unit must match exactly.
// "Program_Dir" matches "PROGRAM_DIR", and a difference in length fails before any character is
// compared.
bool equals_ignoring_case(os_string_view text, std::string_view ascii_name)
{
    if (text.size() != ascii_name.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned long>(text[i]);
        const auto lower = (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
        const auto expected = static_cast<unsigned long>(ascii_name[i]);
        const auto expected_lower
            = (expected >= 'A' && expected <= 'Z') ? expected + ('a' - 'A') : expected;
        if (lower != expected_lower)
            return false;
    }
    return true;
}

// --- payload ---

class PayloadCursor
{
public:
    // The cursor reads the payload front to back. Each take checks the bytes still left, so no
    // field can read past the span.
    explicit PayloadCursor(std::span<const unsigned char> payload) : payload_(payload) { }

    bool take(std::size_t count, const unsigned char *&bytes)
    {
        // offset_ never exceeds the payload's size, so this subtraction cannot wrap, and an
        // oversized count simply fails.
        if (count > payload_.size() - offset_)
            return false;
        // The pointer handed out aliases the payload, so it stays valid only as long as the
        // payload does.
        bytes = payload_.data() + offset_;
        offset_ += count;
        return true;
    }

    bool take_unit(std::uint16_t &unit)
    {
        const unsigned char *bytes = nullptr;
        if (!take(2, bytes))
            return false;
        // Little-endian: the bytes 0x41 0x00 give the unit 0x0041.
        unit = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
        return true;
    }

    bool take_size(std::uint64_t &size)
    {
        const unsigned char *bytes = nullptr;
        if (!take(8, bytes))
            return false;
        size = 0;
        // Little-endian 64-bit: the last byte is shifted in first, so 10 00 00 00 00 00 00 00
        // gives 16.
        for (int i = 7; i >= 0; --i)
            size = (size << 8) | bytes[i];
        return true;
    }

    std::size_t remaining() const { return payload_.size() - offset_; }

private:
    std::span<const unsigned char> payload_;
    std::size_t offset_ = 0;
};

// Payload names use backslashes; on POSIX they become '/' and the text becomes UTF-8.
std::optional<os_string> decode_name(const std::u16string &units)
{
#if defined(_WIN32)
    // Units are copied unchanged, since backslash already is the platform's separator here.
    return os_string(units.begin(), units.end());
#else
    os_string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t code = units[i];
        // A high surrogate must be followed by a low one. D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600, written below as four bytes.
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return std::nullopt;
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            // A low surrogate with no high one before it makes the whole name, and so the whole
            // payload, invalid.
            return std::nullopt;
        }
        // The separator is swapped before encoding, so "bin\lib.so" becomes "bin/lib.so".
        if (code == '\\') {
            out.push_back('/');
        } else if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
#endif
}

// --- path specs ---

void strip_trailing_separators(os_string &output)
{
    // Removes every trailing separator, so "/tmp//" becomes "/tmp". Callers later join parts with
    // exactly one separator.
    while (!output.empty() && output.back() == path_separator)
        output.pop_back();
}

bool append_inner_program(os_string &output, std::size_t capacity, const SystemAccess &system,
                          std::size_t &appended_from)
{
    os_string inner;
    // Records where the program's text starts, so callers trim only that part and never text
    // already in output.
    appended_from = output.size();
    // The nested expansion clears its own output and gets only the capacity still free, so output
    // plus inner stays within capacity.
    if (!expand_path_spec(inner, LAUNCHER_TEXT("{PROGRAM}"), capacity - output.size(), system))
        return false;
    output += inner;
    return true;
}

// Each {TOKEN} of a path spec appends its value to output, at most up to capacity; false when
// the value is not known here.
using TokenExpansion
    = bool (*)(os_string &output, std::size_t capacity, const SystemAccess &system);

// Always succeeds. A missing or oversized temporary directory leaves output as it was instead of
// failing the spec; the +1 keeps room for the terminator.
bool append_temp(os_string &output, std::size_t capacity, const SystemAccess &system)
{
    // A temporary directory that does not fit is left out, as the system call would.
    if (const auto temp = system.temp_directory();
        temp && output.size() + temp->size() + 1 <= capacity)
        output += *temp;
    // Strips at the end of the whole output, even when nothing was appended.
    strip_trailing_separators(output);
    return true;
}

bool append_program(os_string &output, std::size_t capacity, const SystemAccess &system)
{
    const auto argument0 = system.argument0();
    // A missing argument 0 ends the process instead of failing the expansion.
    if (!argument0)
        stop_on_limit();
    append_bounded<os_char>(output, *argument0, capacity);
    return true;
}

bool append_program_base(os_string &output, std::size_t capacity, const SystemAccess &system)
{
    std::size_t from = 0;
    if (!append_inner_program(output, capacity, system, from))
        return false;
    const os_string_view appended = os_string_view(output).substr(from);
    // Only the appended part is examined, case-insensitively, so "C:\x\Setup.EXE" gives
    // "C:\x\Setup".
    if (appended.size() >= 4 && equals_ignoring_case(appended.substr(appended.size() - 4), ".exe"))
        output.resize(output.size() - 4);
    return true;
}

bool append_program_dir(os_string &output, std::size_t capacity, const SystemAccess &system)
{
    std::size_t from = 0;
    if (!append_inner_program(output, capacity, system, from))
        return false;
    // The search starts at from, so a separator in earlier output is never used. "/opt/app/run"
    // gives "/opt/app", and a program with no separator is kept whole.
    const auto cut = os_string_view(output).substr(from).find_last_of(path_separator);
    if (cut != os_string_view::npos)
        output.resize(from + cut);
    return true;
}

bool append_pid(os_string &output, std::size_t capacity, const SystemAccess &system)
{
    // When the variable is set, its value is used instead of this process's id, so a process
    // started with the variable expands {PID} like the one that set it. A value with any non-digit
    // ends the process.
    if (const auto parent = system.get_env(parent_variable)) {
        if (!std::all_of(parent->begin(), parent->end(),
                         [](os_char c) { return c >= '0' && c <= '9'; }))
            stop_on_limit();
        append_bounded<os_char>(output, *parent, capacity);
    } else {
        append_bounded<os_char>(output, to_os_text(std::to_string(system.process_id())), capacity);
    }
    return true;
}

bool append_folder(os_string &output, std::size_t capacity, const std::optional<os_string> &folder)
{
    // An unknown folder fails the whole spec expansion, unlike an unknown temporary directory.
    if (!folder)
        return false;
    append_bounded<os_char>(output, *folder, capacity);
    // Strips trailing separators, so a folder given as "/home/u/" yields "/home/u".
    strip_trailing_separators(output);
    return true;
}

bool append_home(os_string &output, std::size_t capacity, const SystemAccess &system)
{
    return append_folder(output, capacity, system.home_folder());
}

bool append_cache_dir(os_string &output, std::size_t capacity, const SystemAccess &system)
{
    return append_folder(output, capacity, system.cache_folder());
}

// This and the next two tokens are fixed text. They ignore the system and fail only by ending the
// process past capacity.
bool append_company(os_string &output, std::size_t capacity, const SystemAccess &)
{
    append_bounded<os_char>(output, LAUNCHER_TEXT("Quorvantis"), capacity);
    return true;
}

bool append_product(os_string &output, std::size_t capacity, const SystemAccess &)
{
    append_bounded<os_char>(output, LAUNCHER_TEXT("Pictoriva - Installer"), capacity);
    return true;
}

bool append_version(os_string &output, std::size_t capacity, const SystemAccess &)
{
    append_bounded<os_char>(output, LAUNCHER_TEXT("1.0.0"), capacity);
    return true;
}

bool append_time(os_string &output, std::size_t capacity, const SystemAccess &system)
{
    // The parent's first expansion fixes the time for the whole process tree.
    if (const auto start = system.get_env(start_variable)) {
        append_bounded<os_char>(output, *start, capacity);
        return true;
    }
    // current_time is rendered as a decimal count of 100-nanosecond intervals.
    const os_string now = to_os_text(std::to_string(system.current_time()));
    // The text plus its terminator must fit a token buffer before it is stored; beyond that the
    // process ends.
    if (now.size() + 1 > token_capacity)
        stop_on_limit();
    // Stored before it is used, so every later {TIME} expansion finds the variable and repeats
    // this value instead of reading the clock.
    system.set_env(start_variable, now);
    append_bounded<os_char>(output, now, capacity);
    return true;
}

struct KnownToken
{
    const char *name; // matched in any case
    TokenExpansion append;
};

// Names are matched whole, so "PROGRAM" never catches "PROGRAM_BASE". Because the first match
// wins, names must stay unique.
constexpr KnownToken known_tokens[] = {
    {"TEMP", append_temp},
    {"PROGRAM", append_program},
    {"PROGRAM_BASE", append_program_base},
    {"PROGRAM_DIR", append_program_dir},
    {"PID", append_pid},
    {"HOME", append_home},
    {"CACHE_DIR", append_cache_dir},
    {"COMPANY", append_company},
    {"PRODUCT", append_product},
    {"VERSION", append_version},
    {"TIME", append_time},
};

bool append_token(os_string &output, os_string_view token, std::size_t capacity,
                  const SystemAccess &system)
{
    for (const KnownToken &known : known_tokens) {
        if (equals_ignoring_case(token, known.name))
            return known.append(output, capacity, system);
    }
    // An unknown token makes the expansion fail.
    return false;
}

// --- run mode ---

unsigned long parse_process_id(const os_string &text, bool &valid)
{
    // errno is reset so that a range error from the call below is not confused with an older one.
    errno = 0;
    os_char *end = nullptr;
#if defined(_WIN32)
    const unsigned long value = std::wcstoul(text.c_str(), &end, 10);
#else
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
#endif
    // Valid only when the whole text was consumed without a range error; "12a" stops at 'a' and is
    // rejected.
    valid = errno == 0 && end != nullptr && *end == 0;
    return value;
}

bool names_same_executable(const os_string &value, const SystemAccess &system)
{
    bool valid = false;
    const unsigned long pid = parse_process_id(value, valid);
    if (!valid)
        return false;
    // A process that cannot be opened or resolved gives no path, so a stale id leads to a parent
    // run.
    const auto other = system.identity_path_of_process(pid);
    const os_string own = system.own_identity_path();
    return other && *other == own;
}

} // namespace

// Layout: three magic bytes, then entries, each a name of 16-bit little-endian units ending in a
// zero unit, an 8-byte size and that many data bytes. An empty name ends the list.
std::optional<std::vector<PayloadEntry>> read_payload(std::span<const unsigned char> payload)
{
    PayloadCursor cursor(payload);
    const unsigned char *magic = nullptr;
    if (!cursor.take(3, magic) || magic[0] != 'K' || magic[1] != 'A' || magic[2] != 'X')
        return std::nullopt;

    std::vector<PayloadEntry> entries;
    for (;;) {
        std::u16string units;
        std::uint16_t unit = 0;
        for (;;) {
            if (!cursor.take_unit(unit))
                return std::nullopt;
            if (unit == 0)
                break;
            // Names hold at most entry_name_capacity - 1 = 1023 units; a 1024th unit fails the
            // payload.
            if (units.size() == entry_name_capacity - 1)
                return std::nullopt;
            units.push_back(static_cast<char16_t>(unit));
        }
        // An empty name is a lone zero unit. Nothing after it is read, so trailing bytes are
        // ignored.
        if (units.empty())
            break; // end marker
        PayloadEntry entry;
        const auto name = decode_name(units);
        // The size is checked against the bytes left before the cast below, so a narrower size_t
        // cannot truncate it.
        if (!name || !cursor.take_size(entry.size) || entry.size > cursor.remaining())
            return std::nullopt;
        entry.name = *name;
        // entry.data points into the payload itself; no bytes are copied.
        if (!cursor.take(static_cast<std::size_t>(entry.size), entry.data))
            return std::nullopt;
        entries.push_back(std::move(entry));
    }
    // The application library is entry 0; without it a child would have nothing to load.
    if (entries.empty())
        return std::nullopt;
    return entries;
}

os_string make_target_path(const os_string &unpack_directory, const os_string &entry_name)
{
    os_string target;
    // Each part is bounded by path_capacity. A directory "/t" and an entry "a/b" give "/t/a/b".
    append_bounded<os_char>(target, unpack_directory, path_capacity);
    append_bounded<os_char>(target, os_string(1, path_separator), path_capacity);
    append_bounded<os_char>(target, entry_name, path_capacity);
    return target;
}

bool expand_path_spec(os_string &output, os_string_view spec, std::size_t capacity,
                      const SystemAccess &system)
{
    // Output is cleared first, so after a failure it holds only the text expanded so far.
    output.clear();
    if (capacity == 0)
        return false;
    bool token_open = false;
    os_string token;
    for (const os_char c : spec) {
        if (c == '{') {
            token_open = true; // a second brace restarts the token
            token.clear();
        } else if (c == '}' && token_open) {
            token_open = false;
            if (!append_token(output, token, capacity, system))
                return false;
        } else if (token_open) {
            // A token of 1023 characters ends the process rather than failing the expansion.
            if (token.size() + 1 >= token_capacity)
                stop_on_limit();
            token.push_back(c);
        } else {
            // One character plus the terminator must fit. With capacity 4, the third character
            // fits (2 + 2), but the fourth (3 + 2) fails.
            if (output.size() + 2 > capacity)
                return false;
            output.push_back(c);
        }
    }
    // A token still open at the end of the spec is dropped, producing no output.
    return true;
}

RunMode decide_run_mode(const SystemAccess &system)
{
    if (const auto parent = system.get_env(parent_variable)) {
        // A child needs a live process with the same executable. A stale or foreign value drops
        // both variables, so the old start time is not reused either.
        if (names_same_executable(*parent, system))
            return RunMode::child;
        system.unset_env(parent_variable);
        system.unset_env(start_variable);
    }
    // Set in both cases of a parent run, so processes started afterwards see this process's id.
    system.set_env(parent_variable, to_os_text(std::to_string(system.process_id())));
    return RunMode::parent;
}

KnownDirectories::KnownDirectories(
    std::function<os_string()> seed,
    std::function<DirectoryResult(const os_string &)> create_directory)
    : seed_(std::move(seed)), create_directory_(std::move(create_directory))
{ }

bool KnownDirectories::create_containing_dirs(const os_string &file_path)
{
    os_string directory;
    append_bounded<os_char>(directory, file_path, path_capacity);
    // A cut at 0 is a file directly in the root, which needs no directory.
    const auto cut = directory.find_last_of(path_separator);
    if (cut == os_string::npos || cut == 0)
        return true;
    directory.resize(cut);
    // Example: for "/h/u/a/b/f", creating "/h/u/a/b" fails while "/h/u/a" is missing. The
    // recursion creates "/h/u/a", and the retry below decides the result.
    if (create_directory_cached(directory))
        return true;
    create_containing_dirs(directory);
    return create_directory_cached(directory);
}

bool KnownDirectories::create_directory_cached(const os_string &directory)
{
    // The seed is computed on first use only and counts as existing without ever being created.
    if (known_.empty())
        known_.push_back(seed_());
    if (std::find(known_.begin(), known_.end(), directory) != known_.end())
        return true;
    // A bare drive such as "C:" is never created.
    if (directory.size() == 2 && directory[1] == ':')
        return true; // a drive
    // Both created and existed count as success.
    if (create_directory_(directory) == DirectoryResult::failed)
        return false;
    // Past max_known_directories, new directories are still created but no longer remembered, so
    // they are asked for again.
    if (known_.size() < max_known_directories)
        known_.push_back(directory);
    return true;
}

void append_quoted_argument(std::wstring &command_line, std::wstring_view argument)
{
    const auto append = [&](std::wstring_view text) {
        append_bounded<wchar_t>(command_line, text, command_line_capacity);
    };
    // Without a space, tab, newline, vertical tab or quote, the argument is appended as is,
    // unquoted.
    if (argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        append(argument);
        return;
    }
    append(L"\"");
    std::size_t i = 0;
    while (true) {
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++backslashes;
            ++i;
        }
        if (i == argument.size()) {
            // The closing quote follows: every backslash before it is doubled.
            append(std::wstring(2 * backslashes, L'\\'));
            break;
        }
        // Backslashes before a quote are doubled, and one more escapes the quote: a\"b becomes
        // "a\\\"b".
        if (argument[i] == L'"') {
            append(std::wstring(2 * backslashes + 1, L'\\'));
            append(L"\"");
        } else {
            // Backslashes before any other character stay single, as in "C:\my dir".
            append(std::wstring(backslashes, L'\\'));
            append(std::wstring_view(&argument[i], 1));
        }
        ++i;
    }
    append(L"\"");
}

void append_program_argument(std::wstring &command_line, std::wstring_view program)
{
    // A quote would end the program text early, so the process ends instead.
    if (program.find(L'"') != std::wstring_view::npos)
        stop_on_limit();
    append_bounded<wchar_t>(command_line, L"\"", command_line_capacity);
    append_bounded<wchar_t>(command_line, program, command_line_capacity);
    append_bounded<wchar_t>(command_line, L"\"", command_line_capacity);
}

bool is_quiet_run(int argc, const os_char *const *argv)
{
    // The application sees the arguments without the empty ones, which its command line loses.
    std::vector<os_string_view> arguments;
    // Starts at 1 because argument 0 is the program.
    for (int index = 1; index < argc; ++index) {
        if (argv[index] != nullptr && argv[index][0] != 0)
            arguments.emplace_back(argv[index]);
    }
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        if (equals_ignoring_case(arguments[index], "/quiet"))
            return true;
        // A value switch takes the next argument whatever it looks like.
        if (equals_ignoring_case(arguments[index], "/log")
            || equals_ignoring_case(arguments[index], "/dir")
            || equals_ignoring_case(arguments[index], "/proxy"))
            ++index;
    }
    return false;
}

os_string holder_record(const UnpackHolder &holder)
{
    // Example: id 4242 and program "/opt/x/setup" give "4242\n/opt/x/setup", which
    // parse_holder_record reads back.
    const std::string id = std::to_string(holder.process_id);
    return os_string(id.begin(), id.end()) + LAUNCHER_TEXT("\n") + holder.program;
}

UnpackHolder parse_holder_record(os_string_view record)
{
    UnpackHolder holder;
    const auto line_end = record.find(LAUNCHER_TEXT('\n'));
    // Without a line break, both fields stay unknown.
    if (line_end == os_string_view::npos)
        return holder;
    const os_string_view id = record.substr(0, line_end);
    unsigned long long value = 0;
    // At most 10 digits, so the sum cannot overflow; a value above 0xFFFFFFFF, or text such as
    // "12a", leaves the id unknown.
    bool digits = !id.empty() && id.size() <= 10;
    for (const os_char c : id) {
        if (c < LAUNCHER_TEXT('0') || c > LAUNCHER_TEXT('9')) {
            digits = false;
            break;
        }
        value = value * 10 + static_cast<unsigned long long>(c - LAUNCHER_TEXT('0'));
    }
    if (digits && value <= 0xFFFFFFFFull)
        holder.process_id = static_cast<unsigned long>(value);
    // A path is one line of printable text.
    const os_string_view program = record.substr(line_end + 1);
    // Any control character, a second line break included, leaves the program unknown, while the
    // id may still be set.
    if (std::none_of(program.begin(), program.end(),
                     [](os_char c) { return static_cast<unsigned long>(c) < 0x20; }))
        holder.program = os_string(program);
    return holder;
}

os_string describe_holder(const UnpackHolder &holder)
{
    if (holder.program.empty())
        return {};
    os_string text = LAUNCHER_TEXT("The installer that runs: ") + holder.program;
    // An unknown id (0) is left out of the text.
    if (holder.process_id != 0) {
        const std::string id = std::to_string(holder.process_id);
        text += LAUNCHER_TEXT(" (process ") + os_string(id.begin(), id.end()) + LAUNCHER_TEXT(")");
    }
    return text + LAUNCHER_TEXT(".");
}

os_string in_use_message(const UnpackHolder &holder)
{
    os_string text = LAUNCHER_TEXT("Another installation of Pictoriva is in progress.");
    // The holder's description follows after a blank line, and only when the program is known.
    if (const os_string holder_text = describe_holder(holder); !holder_text.empty())
        text += LAUNCHER_TEXT("\n\n") + holder_text;
    return text + LAUNCHER_TEXT("\n\nFinish or close that installer, then start this one again.");
}

bool StopGate::enter()
{
    const std::lock_guard lock(mutex_);
    // Both a stop and a close refuse new sections.
    if (stop_requested_.load() || closed_)
        return false;
    in_section_ = true;
    return true;
}

void StopGate::leave()
{
    {
        const std::lock_guard lock(mutex_);
        // Cleared under the lock, and the waiters are woken after it is released.
        in_section_ = false;
    }
    section_left_.notify_all();
}

void StopGate::stop()
{
    std::unique_lock lock(mutex_);
    // Set under the same mutex as closed_, so stop and close cannot both succeed. Once closed_ is
    // set it never clears, so a stop after close waits here while the main thread ends the
    // process.
    stop_requested_ = true;
    // After close() the main thread is ending the process with its own status: wait for that.
    section_left_.wait(lock, [this] { return !in_section_ && !closed_; });
}

bool StopGate::close()
{
    const std::lock_guard lock(mutex_);
    // A stop that came first makes the main thread yield to the interrupt's clean-up.
    if (stop_requested_.load())
        return false;
    closed_ = true;
    return true;
}

void cleanup_unpack_dir(std::atomic<std::intptr_t> &child, const std::atomic<bool> &armed,
                        const os_string &unpack_directory, const CleanupActions &actions,
                        unsigned grace_milliseconds)
{
    // The exchange hands the handle to exactly one caller, and a later call finds no_child.
    const std::intptr_t handle = child.exchange(no_child);
    if (handle != no_child) {
        // False means the child still runs after its grace period.
        if (!actions.wait_for_exit(handle, grace_milliseconds)) {
            // Ending a process is asynchronous on both systems: its files stay open and the
            // process stays listed until it has really gone, so wait for that before deleting.
            actions.terminate(handle);
            actions.wait_for_exit(handle, termination_wait_milliseconds);
        }
        // Released on both paths, whether the child ended by itself or was terminated.
        actions.release(handle);
    }
    // Unarmed, the directory may belong to another run, so it is never deleted.
    if (!armed.load())
        return;
    actions.delete_tree(unpack_directory);
    // At most 21 delete_tree calls and 20 pauses of 100 ms, about 2 s of waiting; no check follows
    // the last delete.
    for (int attempt = 0; attempt < delete_retries; ++attempt) {
        if (!actions.is_directory(unpack_directory))
            return;
        actions.sleep(delete_retry_pause_milliseconds);
        actions.delete_tree(unpack_directory);
    }
}

} // namespace vesk::launcher
