// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/host_operations.h"
#include "vesk/platform/windows_text.h"

#include <windows.h>

// The uninstall entry lives under HKEY_LOCAL_MACHINE in the 64-bit view, where Windows' list of
// installed programs looks, whatever the bitness of the process that writes it.

namespace vesk::platform {

using namespace host;

namespace {

// Owns one open registry key. out() gives an opening call the address to fill, and the destructor
// closes the key on every return path, including each early failure return below. Copying is
// deleted so that the key is closed only once.
class RegistryKey
{
public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey &) = delete;
    RegistryKey &operator=(const RegistryKey &) = delete;
    ~RegistryKey()
    {
        if (key_)
            ::RegCloseKey(key_);
    }
    HKEY *out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// Joins the caller's text with the system's message for the status, giving for example "Cannot set
// the registry value X: " followed by that message.
Result failure(const std::string &what, LSTATUS status)
{
    return Result::failure(what + ": " + system_error_text(static_cast<unsigned long>(status)));
}

} // namespace

Result Platform::write_registry_values(const std::string &key_path,
                                       const std::vector<RegistryValue> &values)
{
    RegistryKey key;
    // KEY_WOW64_64KEY selects the 64-bit view even from a 32-bit process. RegCreateKeyExW also
    // opens a key that already exists, and values not named in `values` stay as they are.
    LSTATUS status = ::RegCreateKeyExW(
        HKEY_LOCAL_MACHINE, wide_from_utf8(key_path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
        KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, key.out(), nullptr);
    if (status != ERROR_SUCCESS)
        return failure("Cannot create the registry key HKEY_LOCAL_MACHINE\\" + key_path, status);

    // Values are written in order and the first failure returns at once, so the values before it
    // remain written.
    for (const auto &value : values) {
        const std::wstring name = wide_from_utf8(value.name);
        if (value.type == RegistryValue::Type::Dword) {
            const DWORD number = value.number;
            status = ::RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD,
                                      reinterpret_cast<const BYTE *>(&number), sizeof number);
        } else {
            // A three-character text is stored as (3 + 1) * 2 = 8 bytes.
            const std::wstring text = wide_from_utf8(value.text);
            // The stored size includes the terminating null, as readers of REG_SZ expect.
            status = ::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ,
                                      reinterpret_cast<const BYTE *>(text.c_str()),
                                      static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        }
        if (status != ERROR_SUCCESS)
            return failure("Cannot set the registry value " + value.name, status);
    }
    return Result::success();
}

std::optional<std::vector<RegistryValue>> Platform::read_registry_values(
    const std::string &key_path, const std::vector<std::string> &names)
{
    RegistryKey key;
    // A key that is missing or cannot be opened gives nullopt. A key that exists but holds none of
    // the names gives an empty vector.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide_from_utf8(key_path).c_str(), 0,
                        KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.out())
        != ERROR_SUCCESS)
        return std::nullopt;

    std::vector<RegistryValue> values;
    // Names that are absent, unreadable or of another type, such as REG_BINARY, are skipped. The
    // result may therefore be shorter than `names`, but it keeps their order.
    for (const auto &name : names) {
        const std::wstring wide_name = wide_from_utf8(name);
        DWORD type = 0;
        DWORD size = 0;
        // Passing no buffer asks only for the type and the size in bytes.
        if (::RegQueryValueExW(key.get(), wide_name.c_str(), nullptr, &type, nullptr, &size)
            != ERROR_SUCCESS)
            continue;
        if (type == REG_DWORD) {
            DWORD number = 0;
            size = sizeof number;
            // The type is checked again because the value may have been rewritten between the two
            // queries.
            if (::RegQueryValueExW(key.get(), wide_name.c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE *>(&number), &size)
                    == ERROR_SUCCESS
                && type == REG_DWORD)
                values.push_back(RegistryValue::dword(name, number));
        } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
            // Stored strings need not be null-terminated: read into a buffer with room for one.
            std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
            // A stored size of 6 bytes gives a buffer of 6 / 2 + 1 = 4 characters, and the query
            // is allowed to fill all 8 bytes.
            size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
            if (::RegQueryValueExW(key.get(), wide_name.c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE *>(text.data()), &size)
                != ERROR_SUCCESS)
                continue;
            // `size` now holds the bytes actually written. Trailing nulls, whether stored or from
            // the spare slot, are dropped. REG_EXPAND_SZ text is returned unexpanded.
            text.resize(size / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0')
                text.pop_back();
            values.push_back(RegistryValue::string(name, utf8_from_wide(text)));
        }
    }
    return values;
}

// A path made only of backslashes is refused just as an empty one is.
Result Platform::delete_registry_key(const std::string &key_path)
{
    // An empty path would open HKEY_LOCAL_MACHINE itself and delete everything below it.
    if (key_path.find_first_not_of('\\') == std::string::npos)
        return Result::failure("Refusing to delete the registry key \"" + key_path
                               + "\": it names no key below HKEY_LOCAL_MACHINE.");
    const std::wstring wide_path = wide_from_utf8(key_path);
    RegistryKey key;
    // These rights are the ones RegDeleteTreeW needs on the key whose contents it removes.
    LSTATUS status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide_path.c_str(), 0,
                                     DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE
                                         | KEY_SET_VALUE | KEY_WOW64_64KEY,
                                     key.out());
    // A missing key counts as success with not_found set, so deleting it a second time does not
    // fail.
    if (status == ERROR_FILE_NOT_FOUND) {
        Result result = Result::success();
        result.not_found = true;
        return result;
    }
    if (status != ERROR_SUCCESS)
        return failure("Cannot open the registry key HKEY_LOCAL_MACHINE\\" + key_path, status);

    // Subkeys and values first: RegDeleteKeyExW removes only a key without subkeys.
    status = ::RegDeleteTreeW(key.get(), nullptr);
    if (status != ERROR_SUCCESS)
        return failure("Cannot delete the contents of HKEY_LOCAL_MACHINE\\" + key_path, status);
    // The key is deleted by its path from HKEY_LOCAL_MACHINE in the 64-bit view, while `key` still
    // holds its handle until the method returns.
    status = ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, wide_path.c_str(), KEY_WOW64_64KEY, 0);
    if (status != ERROR_SUCCESS)
        return failure("Cannot delete the registry key HKEY_LOCAL_MACHINE\\" + key_path, status);
    return Result::success();
}

} // namespace vesk::platform
