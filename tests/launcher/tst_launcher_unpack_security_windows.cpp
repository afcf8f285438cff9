// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The Windows launcher's guards around its unpack directory, provoked for real: the protected
// DACL, links planted at the directory or its parent, and library loads by bare name from the
// current directory. Runs under Wine; where Wine cannot represent a case, the test shows that
// with a check of its own and says so instead of asserting something the system cannot hold.
#include "launcher/process_runner.h"
#include "support/windows_links.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vesk::launcher::testing {
namespace {

const std::string launcher = native_path(PROBE_LAUNCHER);
const std::string probe_library = native_path(PROBE_LIBRARY);

std::wstring wide(const std::string &text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), size);
    out.resize(out.size() - 1);
    return out;
}

// The text after "<key>=" at the start of a line of out; "<none>" without such a line.
std::string line_value(const std::string &out, const std::string &key)
{
    const std::string needle = key + "=";
    std::size_t at = out.rfind(needle, 0) == 0 ? 0 : out.find("\n" + needle);
    if (at == std::string::npos)
        return "<none>";
    if (at != 0)
        ++at;
    const std::size_t end = out.find('\n', at);
    return out.substr(at + needle.size(),
                      end == std::string::npos ? end : end - at - needle.size());
}

// Empty when the DACL in sddl is protected and holds exactly one non-inherited full-control
// allow entry for SYSTEM and one for Administrators; else what is wrong with it.
std::string dacl_problem(const std::string &sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(wide(sddl).c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return "not a security descriptor";
    std::string problem;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    if (!(control & SE_DACL_PROTECTED))
        problem = "not protected";
    else if (!present || dacl == nullptr || dacl->AceCount != 2)
        problem = "not exactly two entries";
    bool system = false;
    bool administrators = false;
    for (DWORD i = 0; problem.empty() && i < dacl->AceCount; ++i) {
        void *ace = nullptr;
        GetAce(dacl, i, &ace);
        const auto *allowed = static_cast<const ACCESS_ALLOWED_ACE *>(ace);
        PSID sid = const_cast<DWORD *>(&allowed->SidStart);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE
            || (allowed->Header.AceFlags & INHERITED_ACE) || allowed->Mask != FILE_ALL_ACCESS)
            problem = "an entry that is not a full-control allow of its own";
        else if (IsWellKnownSid(sid, WinLocalSystemSid))
            system = true;
        else if (IsWellKnownSid(sid, WinBuiltinAdministratorsSid))
            administrators = true;
        else
            problem = "an entry for another account";
    }
    if (problem.empty() && !(system && administrators))
        problem = "SYSTEM or Administrators missing";
    LocalFree(descriptor);
    return problem;
}

// The owner (as a SID string) and the DACL (as SDDL) of a file or directory.
struct Security
{
    std::string owner;
    std::string dacl;
};

Security security_of(const std::wstring &path)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring mutable_path = path;
    if (GetNamedSecurityInfoW(mutable_path.data(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return {"<unreadable>", "<unreadable>"};
    const auto narrow = [](const wchar_t *text) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        std::string out(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
        out.resize(out.size() - 1);
        return out;
    };
    Security security;
    wchar_t *text = nullptr;
    ConvertSidToStringSidW(owner, &text);
    security.owner = narrow(text);
    LocalFree(text);
    ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                         DACL_SECURITY_INFORMATION, &text, nullptr);
    security.dacl = narrow(text);
    LocalFree(text);
    LocalFree(descriptor);
    return security;
}

// What the system reads back of a directory made, as the launcher makes its unpack directory,
// with Administrators as owner and a protected SYSTEM + Administrators DACL. Wine 8 keeps no
// security descriptor of files: it maps the DACL onto Unix mode bits and reads back one made
// from them, with the signed-in user as owner.
Security security_round_trip(const std::wstring &directory)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
                                                         SDDL_REVISION_1, &descriptor, nullptr);
    SECURITY_ATTRIBUTES attributes {sizeof(attributes), descriptor, FALSE};
    CreateDirectoryW(directory.c_str(), &attributes);
    LocalFree(descriptor);
    const Security read_back = security_of(directory);
    RemoveDirectoryW(directory.c_str());
    return read_back;
}

// The groups of users that an allow entry of the DACL in sddl reaches; empty when none does.
std::string groups_with_access(const std::string &sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(wide(sddl).c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return "not a security descriptor";
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::string groups;
    if (!present || dacl == nullptr)
        groups = "everyone (no DACL)";
    for (DWORD i = 0; groups.empty() && dacl != nullptr && i < dacl->AceCount; ++i) {
        void *ace = nullptr;
        GetAce(dacl, i, &ace);
        const auto *allowed = static_cast<const ACCESS_ALLOWED_ACE *>(ace);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        PSID sid = const_cast<DWORD *>(&allowed->SidStart);
        for (const auto &[known, name] :
             {std::pair {WinWorldSid, "Everyone"}, std::pair {WinBuiltinUsersSid, "Users"},
              std::pair {WinAuthenticatedUserSid, "Authenticated Users"},
              std::pair {WinInteractiveSid, "Interactive"}})
            if (IsWellKnownSid(sid, known))
                groups += std::string(groups.empty() ? "" : ", ") + name;
    }
    LocalFree(descriptor);
    return groups;
}

using test::windows_links::LinkKind;
using test::windows_links::plant_directory_link;

// Removes a link planted here, never what it points at.
void remove_planted_link(const std::string &path)
{
    test::windows_links::remove_planted_link(wide(path));
}

std::string content_of(const std::string &path)
{
    std::ifstream in(std::filesystem::path(wide(path)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class UnpackSecurity : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        temp_ = use_fresh_temp_directory();
        parent_ = temp_ + "\\Quorvantis";
        unpack_ = parent_ + "\\temp";
    }

    void SetUp() override
    {
        for (const char *name : {"ZARVEX_ONEFILE_PARENT", "ZARVEX_ONEFILE_START",
                                 "ZARVEX_ONEFILE_DIRECTORY", "ZARVEX_ORIGINAL_ARGV0"})
            set_variable(name, std::nullopt);
        // A link left behind by a failed run must not lead the clean-up elsewhere.
        remove_planted_link(unpack_);
        remove_planted_link(parent_);
        remove_tree(parent_);
    }

    static inline std::string temp_;
    static inline std::string parent_;
    static inline std::string unpack_;
};

TEST_F(UnpackSecurity, UnpackDirectoryIsOwnedByAdministratorsWithAProtectedDacl)
{
    // A directory that was there before the run, with the inherited permissions of %TEMP%.
    make_directory(unpack_);
    write_file(unpack_ + "\\left-over.txt", "earlier");
    // The probe reads the owner and DACL of its own directory while the application runs.
    const RunResult result = run_program(launcher, {"dacl", "stat=left-over.txt"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::string owner = line_value(result.out, "owner");
    const std::string reported = line_value(result.out, "dacl");
    ASSERT_EQ(reported.rfind("D:", 0), 0u) << result.out;
    EXPECT_EQ(line_value(result.out, "stat:left-over.txt"), "missing");
    EXPECT_FALSE(exists(unpack_));

    // The judge itself, so that a skip below comes from the system and not from it.
    const std::vector<std::pair<std::string, bool>> judged = {
        {"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", true},
        {"D:AI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},
        {"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FR;;;BU)", false},
        {"D:P(A;OICIID;FA;;;SY)(A;OICI;FA;;;BA)", false},
        {"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;WD)", false},
    };
    for (const auto &[sddl, good] : judged)
        EXPECT_EQ(dacl_problem(sddl).empty(), good) << sddl;

    const Security kept = security_round_trip(wide(temp_ + "\\security-round-trip"));
    const std::string administrators = "S-1-5-32-544";
    if (!dacl_problem(kept.dacl).empty() || kept.owner != administrators)
        GTEST_SKIP() << "this system does not keep a directory's owner and DACL: owner "
                        "Administrators and a protected SYSTEM + Administrators DACL read back as "
                     << kept.owner << " " << kept.dacl << "; the launcher's directory reads as "
                     << owner << " " << reported;
    EXPECT_EQ(owner, administrators);
    EXPECT_EQ(dacl_problem(reported), "") << reported;
    // The parent too: whoever may change it could rename the unpack directory away.
    const Security parent = security_of(wide(parent_));
    EXPECT_EQ(parent.owner, administrators);
    EXPECT_EQ(dacl_problem(parent.dacl), "") << parent.dacl;
}

TEST_F(UnpackSecurity, PlantedUnpackDirectoryIsRemovedWithoutFollowingLinksAndMadeAnew)
{
    const std::string canary = temp_ + "\\owned-by-test";
    struct Case
    {
        const char *label;
        bool with_link;
    };
    for (const Case &entry :
         {Case {"planted files", false}, Case {"planted files and a link to outside", true}}) {
        SCOPED_TRACE(entry.label);
        // Planted where the application would load it from by bare name, before any run.
        make_directory(unpack_ + "\\data");
        copy_file(probe_library, unpack_ + "\\planted-probe.dll");
        write_file(unpack_ + "\\data\\planted.txt", "planted");
        make_directory(canary);
        write_file(canary + "\\canary.txt", "canary");
        LinkKind kind = LinkKind::junction;
        if (entry.with_link) {
            kind = plant_directory_link(wide(unpack_ + "\\outside"), wide(canary));
            ASSERT_TRUE(GetFileAttributesW(wide(unpack_ + "\\outside").c_str())
                        & FILE_ATTRIBUTE_REPARSE_POINT)
                << "the system hides the link";
        }

        const RunResult result = run_program(
            launcher,
            {"stat=planted-probe.dll", "stat=data\\planted.txt", "load=planted-probe.dll", "dacl"});

        EXPECT_EQ(entries_of(canary), std::set<std::string> {"canary.txt"});
        EXPECT_EQ(content_of(canary + "\\canary.txt"), "canary");
        if (!entry.with_link || kind == LinkKind::junction) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(line_value(result.out, "stat:planted-probe.dll"), "missing") << result.out;
            EXPECT_EQ(line_value(result.out, "stat:data\\planted.txt"), "missing");
            EXPECT_EQ(line_value(result.out, "load:planted-probe.dll"),
                      "error " + std::to_string(ERROR_MOD_NOT_FOUND));
            // Made anew with the launcher's DACL: the planted directory's grants are gone. (Wine
            // shows this much, through the Unix mode it maps the DACL onto.)
            EXPECT_EQ(groups_with_access(line_value(result.out, "dacl")), "") << result.out;
        } else {
            // Wine's host link cannot be removed without following it (see above): the launcher
            // refuses the directory instead, after removing what it could.
            EXPECT_EQ(result.status, 2) << result.out << result.err;
            EXPECT_EQ(result.out.find("argc="), std::string::npos) << result.out;
            EXPECT_EQ(
                result.err.rfind("Error, couldn't secure unpack directory '" + unpack_ + "'.", 0),
                0u)
                << result.err;
            EXPECT_FALSE(exists(unpack_ + "\\planted-probe.dll"));
            EXPECT_FALSE(exists(unpack_ + "\\data\\planted.txt"));
        }
        remove_planted_link(unpack_ + "\\outside");
        remove_tree(parent_);
        remove_tree(canary);
    }
}

TEST_F(UnpackSecurity, LinkAtTheUnpackDirectoryOrItsParentIsNeverFollowed)
{
    const std::wstring canary_folder = wide(temp_ + "\\owned-by-test");
    struct Case
    {
        const char *label;
        std::string link;
    };
    const std::vector<Case> cases = {
        {"unpack directory", unpack_},
        {"Quorvantis parent", parent_},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.label);
        make_directory(temp_ + "\\owned-by-test");
        write_file(temp_ + "\\owned-by-test\\canary.txt", "canary");
        if (entry.link == unpack_)
            make_directory(parent_);
        const std::wstring link = wide(entry.link);
        const LinkKind kind = plant_directory_link(link, canary_folder);
        const DWORD planted = GetFileAttributesW(link.c_str());
        ASSERT_NE(planted, INVALID_FILE_ATTRIBUTES);
        ASSERT_TRUE(planted & FILE_ATTRIBUTE_REPARSE_POINT) << "the system hides the link";

        const RunResult result = run_program(launcher, {"stat=main.dll"});

        EXPECT_EQ(entries_of(temp_ + "\\owned-by-test"), std::set<std::string> {"canary.txt"});
        EXPECT_EQ(content_of(temp_ + "\\owned-by-test\\canary.txt"), "canary");
        if (kind == LinkKind::junction) {
            // RemoveDirectoryW takes a junction away itself: the run goes on in a real directory.
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_NE(line_value(result.out, "stat:main.dll"), "missing") << result.out;
            EXPECT_FALSE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
        } else {
            // Wine's RemoveDirectoryW follows a host link and finds the canary folder not
            // empty, so the link stays and the launcher must refuse to go through it.
            EXPECT_EQ(result.status, 2) << result.out << result.err;
            EXPECT_EQ(result.out.find("argc="), std::string::npos) << result.out;
            EXPECT_EQ(result.err.rfind(
                          "Error, couldn't secure unpack directory '" + entry.link + "'.", 0),
                      0u)
                << result.err;
        }
        remove_planted_link(entry.link);
        remove_tree(parent_);
        remove_tree(temp_ + "\\owned-by-test");
    }
}

TEST_F(UnpackSecurity, BareLibraryNameIsNotLoadedFromTheCurrentDirectory)
{
    const std::string planted_folder = temp_ + "\\current";
    make_directory(planted_folder);
    copy_file(probe_library, planted_folder + "\\planted-probe.dll");
    wchar_t previous[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(wide(planted_folder).c_str()));

    // Without the launcher's narrowing the current directory is searched: the plant is found.
    const HMODULE control = LoadLibraryExW(L"planted-probe.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE(control, nullptr);
    if (control != nullptr)
        FreeLibrary(control);

    const RunResult result = run_program(launcher, {"load=planted-probe.dll"});
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(line_value(result.out, "load:planted-probe.dll"),
              "error " + std::to_string(ERROR_MOD_NOT_FOUND))
        << result.out;
    remove_tree(planted_folder);
}

} // namespace
} // namespace vesk::launcher::testing
