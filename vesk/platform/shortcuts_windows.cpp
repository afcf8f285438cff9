// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/host_operations.h"
#include "vesk/platform/windows_text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace vesk::platform {

using namespace host;

namespace {

// Owns one reference of a COM interface.
template<typename Interface>
class ComReference
{
public:
    ComReference() = default;
    // Copying is deleted, because two copies would each Release the same single reference.
    ComReference(const ComReference &) = delete;
    ComReference &operator=(const ComReference &) = delete;
    ~ComReference()
    {
        // Nothing is released while the pointer is empty, for example after a creation call that
        // failed.
        if (pointer_)
            pointer_->Release();
    }
    Interface *operator->() const { return pointer_; }
    Interface *get() const { return pointer_; }
    // Gives the pointer's address to CoCreateInstance or QueryInterface to fill in. Call it only
    // while empty, since a held reference would be overwritten without Release.
    void **out() { return reinterpret_cast<void **>(&pointer_); }

private:
    Interface *pointer_ = nullptr;
};

// COM on the calling thread for the duration of one call. A thread that already runs another
// apartment model keeps it (RPC_E_CHANGED_MODE): the shell link object works in both.
class ComApartment
{
public:
    ComApartment()
    {
        // Both S_OK and S_FALSE (COM already set up on this thread) count as initialised, and each
        // such call needs its own matching CoUninitialize.
        const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        initialized_ = SUCCEEDED(result);
        // RPC_E_CHANGED_MODE is usable but not initialised, so the destructor leaves the thread's
        // COM as it found it.
        usable_ = initialized_ || result == RPC_E_CHANGED_MODE;
        status_ = result;
    }
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;
    ~ComApartment()
    {
        if (initialized_)
            ::CoUninitialize();
    }
    bool usable() const { return usable_; }
    HRESULT status() const { return status_; }

private:
    bool initialized_ = false;
    bool usable_ = false;
    HRESULT status_ = S_OK;
};

// Appends the system's text and hex code for the HRESULT, as in "Cannot set the shell link's icon:
// <text> (0x........)".
Result com_failure(const std::string &what, HRESULT result)
{
    return Result::failure(what + ": " + system_error_text(static_cast<unsigned long>(result)));
}

// "C:\path\qilm.ico,0" -> the path and the icon index; a location without a valid index is
// taken whole as the path, with index 0.
void split_icon_location(const std::string &location, std::string &path, int &index)
{
    path = location;
    index = 0;
    // rfind takes the last comma, so a comma inside the path stays part of the path. A trailing
    // comma leaves the whole text as the path.
    const auto comma = location.rfind(',');
    if (comma == std::string::npos || comma + 1 == location.size())
        return;
    const std::string digits = location.substr(comma + 1);
    char *end = nullptr;
    errno = 0;
    const long number = std::strtol(digits.c_str(), &end, 10);
    // Only a numeric suffix within int range splits the text. "C:\a\b.ico,3" gives "C:\a\b.ico"
    // and 3, while "b.ico,x" or an overflowing number keeps the whole text with index 0.
    if (*end != '\0' || errno != 0 || number < INT_MIN || number > INT_MAX)
        return;
    path = location.substr(0, comma);
    index = static_cast<int>(number);
}

} // namespace

Result Platform::create_shell_link(const ShellLink &link)
{
    // Declared first so it is destroyed last: both interface references are released before
    // CoUninitialize runs.
    const ComApartment apartment;
    if (!apartment.usable())
        return com_failure("Cannot initialise COM", apartment.status());

    ComReference<IShellLinkW> shell_link;
    HRESULT result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IShellLinkW, shell_link.out());
    if (FAILED(result))
        return com_failure("Cannot create the shell link object", result);

    std::string icon_path;
    int icon_index = 0;
    // An empty icon_location gives an empty icon path with index 0.
    split_icon_location(link.icon_location, icon_path, icon_index);

    // The sequence stops at the first failed HRESULT, before anything is saved, so no link file is
    // written for a half-set object.
    if (FAILED(result = shell_link->SetPath(wide_from_utf8(link.target_path).c_str())))
        return com_failure("Cannot set the shell link's target", result);
    if (FAILED(result = shell_link->SetDescription(wide_from_utf8(link.description).c_str())))
        return com_failure("Cannot set the shell link's description", result);
    if (FAILED(result = shell_link->SetIconLocation(wide_from_utf8(icon_path).c_str(), icon_index)))
        return com_failure("Cannot set the shell link's icon", result);
    if (FAILED(result
               = shell_link->SetWorkingDirectory(wide_from_utf8(link.working_directory).c_str())))
        return com_failure("Cannot set the shell link's working directory", result);

    ComReference<IPersistFile> file;
    // The file is written through the object's IPersistFile, a second reference that is released
    // before shell_link.
    if (FAILED(result = shell_link->QueryInterface(IID_IPersistFile, file.out())))
        return com_failure("Cannot save the shell link", result);
    // fRemember TRUE: the object takes the new file as its own; an existing file is replaced.
    if (FAILED(result = file->Save(wide_from_utf8(link.link_path).c_str(), TRUE)))
        return com_failure("Cannot save the shell link " + link.link_path, result);
    return Result::success();
}

Result Platform::write_desktop_entry(const DesktopEntry &)
{
    // Always a failure on Windows, whatever the entry holds.
    return Result::failure("Desktop entries are not supported on this operating system; "
                           "Windows uses shell links.");
}

} // namespace vesk::platform
