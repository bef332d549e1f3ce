#include "carryover.h"

#include <aclapi.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace tarnivo {

// Whether a file has named streams beside its content (a download's zone, another program's
// notes), which a new file would not have. False where the file system keeps none.
bool hasNamedStreams(HANDLE file)
{
    std::vector<char> buffer(64 << 10);
    if (!::GetFileInformationByHandleEx(file, FileStreamInfo, buffer.data(), static_cast<DWORD>(buffer.size())))
        return ::GetLastError() == ERROR_MORE_DATA;
    for (std::size_t offset = 0;;) {
        const auto* stream = reinterpret_cast<const FILE_STREAM_INFO*>(buffer.data() + offset);
        if (std::wstring_view(stream->StreamName, stream->StreamNameLength / sizeof(wchar_t)) != L"::$DATA")
            return true;
        if (stream->NextEntryOffset == 0)
            return false;
        offset += stream->NextEntryOffset;
    }
}

// Gives new content the original's attributes and creation time. False when the original is
// compressed or encrypted and the content, made in the same folder, is not, or the other way round.
bool giveAttributes(const BY_HANDLE_FILE_INFORMATION& original, HANDLE content)
{
    constexpr DWORD given = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;
    constexpr DWORD fixed = FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED;
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(content, FileBasicInfo, &basic, sizeof basic) ||
        (basic.FileAttributes & fixed) != (original.dwFileAttributes & fixed))
        return false;
    // Times left at zero stay as they are, and go on changing as the content is written.
    FILE_BASIC_INFO wanted{};
    wanted.CreationTime.LowPart = original.ftCreationTime.dwLowDateTime;
    wanted.CreationTime.HighPart = static_cast<LONG>(original.ftCreationTime.dwHighDateTime);
    // "Normal" stands alone, for a file without attributes; zero would leave them as they are.
    wanted.FileAttributes =
        (basic.FileAttributes & ~(given | FILE_ATTRIBUTE_NORMAL)) | (original.dwFileAttributes & given);
    if (wanted.FileAttributes == 0)
        wanted.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(content, FileBasicInfo, &wanted, sizeof wanted);
}

namespace {

// A file's owner and access control list.
struct Security {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSID owner = nullptr;
    PACL accessList = nullptr;

    Security() = default;
    Security(const Security&) = delete;
    Security& operator=(const Security&) = delete;
    ~Security() { ::LocalFree(descriptor); }

    bool read(HANDLE file)
    {
        return ::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                 nullptr, &accessList, nullptr, &descriptor) == ERROR_SUCCESS;
    }

    bool sameOwner(const Security& other) const
    {
        return owner && other.owner ? ::EqualSid(owner, other.owner) : owner == other.owner;
    }

    bool sameAccessList(const Security& other) const
    {
        ACL_SIZE_INFORMATION size{}, otherSize{};
        if (!accessList || !other.accessList)
            return accessList == other.accessList;
        return ::GetAclInformation(accessList, &size, sizeof size, AclSizeInformation) &&
               ::GetAclInformation(other.accessList, &otherSize, sizeof otherSize, AclSizeInformation) &&
               size.AceCount == otherSize.AceCount && size.AclBytesInUse == otherSize.AclBytesInUse &&
               std::memcmp(accessList + 1, other.accessList + 1, size.AclBytesInUse - sizeof(ACL)) == 0;
    }
};

} // namespace

// Gives new content the original's owner and access control list, which a new file in the folder
// need not have. False when it cannot have them: another user's file, a list the system will not
// set.
bool giveSecurity(HANDLE original, HANDLE content)
{
    Security wanted, made;
    if (!wanted.read(original) || !made.read(content) || !wanted.sameOwner(made))
        return false;
    if (wanted.sameAccessList(made))
        return true;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(wanted.descriptor, &control, &revision);
    const SECURITY_INFORMATION list = DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED)
                                                                       ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                       : UNPROTECTED_DACL_SECURITY_INFORMATION);
    Security given;
    return ::SetSecurityInfo(content, SE_FILE_OBJECT, list, nullptr, nullptr, wanted.accessList, nullptr) ==
               ERROR_SUCCESS &&
           given.read(content) && wanted.sameAccessList(given);
}

} // namespace tarnivo
