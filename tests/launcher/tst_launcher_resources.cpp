// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Reads installer.exe's resources back as Windows sees them: manifest, version block, icon
// group and payload.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring installer_path()
{
    // The macro is joined onto "Z:" by literal concatenation, and its forward slashes become
    // backslashes so the result is a Windows drive path.
    std::wstring path = L"Z:" PROBE_LAUNCHER_WIDE;
    for (wchar_t &c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

class InstallerResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both flags map the file only for its resources, so none of the installer's code runs
        // while the tests read it.
        module_ = LoadLibraryExW(installer_path().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << GetLastError();
    }
    void TearDown() override
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }

    // Returns the raw bytes of one resource, or an empty string when it is absent. The string
    // search or size check in the calling test then fails, instead of this helper crashing.
    std::string resource(LPCWSTR type, LPCWSTR name) const
    {
        HRSRC found = FindResourceW(module_, name, type);
        if (found == nullptr)
            return {};
        const auto *data = static_cast<const char *>(LockResource(LoadResource(module_, found)));
        return std::string(data, SizeofResource(module_, found));
    }

    HMODULE module_ = nullptr;
};

TEST_F(InstallerResources, ManifestAsksForAdministratorRights)
{
    const std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    for (const char *expected :
         {"name=\"Mini\"", "level=\"requireAdministrator\"", "uiAccess=\"false\"",
          ">true</longPathAware>", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
          "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
          "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
          "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT_NE(manifest.find(expected), std::string::npos) << expected;
    // The manifest must not mention dpiAware in any form; the other strings are only required to
    // be present somewhere.
    EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
}

TEST_F(InstallerResources, VersionBlockCarriesEveryString)
{
    const std::wstring path = installer_path();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    WORD *translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void **>(&translation), &length));
    // These two words, language 0 followed by 0x04b0, make up the "000004b0" key used in the
    // string queries below.
    EXPECT_EQ(translation[0], 0x0000);
    EXPECT_EQ(translation[1], 0x04b0);

    const std::pair<const wchar_t *, const wchar_t *> strings[] = {
        {L"CompanyName", L"Quorvantis"},         {L"ProductName", L"Pictoriva - Installer"},
        {L"ProductVersion", L"1.0.0.0"},         {L"FileVersion", L"1.0.0.0"},
        {L"OriginalFilename", L"installer.exe"}, {L"InternalName", L"installer"},
        {L"FileDescription", L"installer.exe"},
    };
    for (const auto &[key, expected] : strings) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\000004b0\\") + key;
        wchar_t *value = nullptr;
        ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void **>(&value),
                                   &length));
        EXPECT_EQ(std::wstring(value), expected);
    }
}

TEST_F(InstallerResources, IconGroupHasSixImagesWithAPngAt256)
{
#pragma pack(push, 2)
    // Two-byte packing keeps this at 14 bytes, the size of each entry after the 6-byte group
    // header.
    struct GroupEntry
    {
        BYTE width, height, colors, reserved;
        WORD planes, bit_count;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    const std::string group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    // The header must be readable before the entry count is taken from offset 4.
    ASSERT_GE(group.size(), 6u);
    const WORD count = *reinterpret_cast<const WORD *>(group.data() + 4);
    ASSERT_EQ(count, 6);
    // The size must be exact, so the loop never reads past the data. For 6 entries that is 6 + 6 ×
    // 14 = 90 bytes.
    ASSERT_EQ(group.size(), 6u + count * sizeof(GroupEntry));
    std::vector<int> sizes;
    for (int i = 0; i < count; ++i) {
        GroupEntry entry {};
        memcpy(&entry, group.data() + 6 + i * sizeof(GroupEntry), sizeof(entry));
        // A stored width of 0 stands for 256, because the field is a single byte.
        sizes.push_back(entry.width == 0 ? 256 : entry.width);
        EXPECT_EQ(entry.bit_count, 32);
        const std::string image = resource(RT_ICON, MAKEINTRESOURCEW(entry.id));
        // rfind with position 0 only tests whether the image starts with the PNG signature.
        // Exactly the 256-pixel entry is expected to be PNG, and every other entry is expected not
        // to be.
        const bool png = image.rfind("\x89PNG", 0) == 0;
        EXPECT_EQ(png, entry.width == 0) << "image " << entry.id;
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int> {16, 32, 48, 64, 128, 256}));
}

TEST_F(InstallerResources, PayloadStartsWithTheContainerMagic)
{
    // The payload must be longer than its 3-byte magic, so an empty or missing resource fails here
    // rather than at the substring comparison.
    const std::string payload = resource(RT_RCDATA, MAKEINTRESOURCEW(27));
    ASSERT_GT(payload.size(), 3u);
    EXPECT_EQ(payload.substr(0, 3), "KAX");
}

} // namespace
