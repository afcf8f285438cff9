// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The one owner of a security descriptor made from SDDL (Windows only): the launcher's unpack
// folder and the platform layer's locked folders are given theirs through it. Freed with the
// object; no Qt, nothing beyond the system headers.

#ifdef _WIN32
#include <windows.h>

#include <sddl.h>

namespace vesk::oscore {

class SecurityDescriptor
{
public:
    // Invalid when the text does not convert; GetLastError() then says why.
    explicit SecurityDescriptor(const wchar_t *sddl)
    {
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                    &descriptor_, nullptr))
            descriptor_ = nullptr;
    }
    SecurityDescriptor(const SecurityDescriptor &) = delete;
    SecurityDescriptor &operator=(const SecurityDescriptor &) = delete;
    ~SecurityDescriptor() { ::LocalFree(descriptor_); }

    bool valid() const { return descriptor_ != nullptr; }
    PSECURITY_DESCRIPTOR get() const { return descriptor_; }
    // The owner and the DACL within the descriptor (null when invalid or absent).
    PSID owner() const
    {
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        if (descriptor_)
            ::GetSecurityDescriptorOwner(descriptor_, &owner, &defaulted);
        return owner;
    }
    PACL dacl() const
    {
        PACL dacl = nullptr;
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        if (descriptor_)
            ::GetSecurityDescriptorDacl(descriptor_, &present, &dacl, &defaulted);
        return dacl;
    }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

} // namespace vesk::oscore

#endif
