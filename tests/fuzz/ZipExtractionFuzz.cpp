// Fuzz target: ZIP extraction. The input is the archive. It is unpacked into a folder that
// already holds a file, a folder, a link to a file in it and a link out of it, inside a sandbox
// with a file beside the folder. A failed run must leave the whole sandbox as it was; a
// successful one must change nothing outside the folder (the archive included) and leave no
// staging folder behind. An archive whose entry names hold a NUL byte must be refused.
#include "FuzzCheck.h"
#include "Sandbox.h"

#include "platform/system/ZipExtraction.h"

#include <QString>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

const std::string destinationName = "destination";

bool outsideDestination(const std::string& relativePath)
{
    return relativePath != destinationName && relativePath.rfind(destinationName + "/", 0) != 0;
}

fuzzing::TreeSnapshot outsidePart(const fuzzing::TreeSnapshot& snapshot)
{
    fuzzing::TreeSnapshot outside;
    for (const auto& [path, description] : snapshot) {
        if (outsideDestination(path))
            outside.emplace(path, description);
    }
    return outside;
}

std::uint32_t littleEndian(const std::uint8_t* bytes, int count)
{
    std::uint32_t value = 0;
    for (int index = count - 1; index >= 0; --index)
        value = (value << 8) | bytes[index];
    return value;
}

// Whether an entry's name holds a NUL byte, in an archive laid out plainly, where every reader
// sees the same entries: each entry's local header and data in turn, then the central directory
// with the same names in the same order, then the end record (no comment) that points at it. Any
// other layout (sizes in a data descriptor, bytes between the parts, a directory elsewhere)
// answers false.
bool plainArchiveNamesHoldNul(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t localHeaderSize = 30;
    constexpr std::size_t centralHeaderSize = 46;
    constexpr std::size_t endRecordSize = 22;
    std::vector<std::string_view> names;
    std::size_t at = 0;
    while (at + localHeaderSize <= size && littleEndian(data + at, 4) == 0x04034b50) {
        if ((littleEndian(data + at + 6, 2) & 0x8) != 0)
            return false;
        const std::size_t nameSize = littleEndian(data + at + 26, 2);
        const std::size_t next =
            at + localHeaderSize + nameSize + littleEndian(data + at + 28, 2) + littleEndian(data + at + 18, 4);
        if (next > size)
            return false;
        names.emplace_back(reinterpret_cast<const char*>(data + at + localHeaderSize), nameSize);
        at = next;
    }
    if (size < endRecordSize)
        return false;
    const std::uint8_t* end = data + size - endRecordSize;
    if (littleEndian(end, 4) != 0x06054b50 || littleEndian(end + 16, 4) != at || littleEndian(end + 10, 2) != names.size() ||
        at + littleEndian(end + 12, 4) != size - endRecordSize)
        return false;
    for (const std::string_view name : names) {
        if (at + centralHeaderSize > size - endRecordSize || littleEndian(data + at, 4) != 0x02014b50)
            return false;
        const std::size_t nameSize = littleEndian(data + at + 28, 2);
        if (at + centralHeaderSize + nameSize > size - endRecordSize ||
            std::string_view(reinterpret_cast<const char*>(data + at + centralHeaderSize), nameSize) != name)
            return false;
        at += centralHeaderSize + nameSize + littleEndian(data + at + 30, 2) + littleEndian(data + at + 32, 2);
    }
    return at == size - endRecordSize &&
           std::any_of(names.begin(), names.end(), [](std::string_view name) { return name.find('\0') != std::string_view::npos; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    const fs::path& root = fuzzing::sandboxFolder("zip");
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        fs::remove_all(entry.path());
    const fs::path archive = root / "archive.zip";
    const fs::path destination = root / destinationName;
    fuzzing::writeFile(archive, std::string(reinterpret_cast<const char*>(data), size));
    fuzzing::writeFile(root / "beside.txt", "beside\n");
    fs::create_directories(destination / "folder");
    fuzzing::writeFile(destination / "old.txt", "old\n");
    fuzzing::writeFile(destination / "folder" / "inner.txt", "inner\n");
    fs::create_symlink("old.txt", destination / "link");
    fs::create_symlink("../beside.txt", destination / "out");

    const fuzzing::TreeSnapshot before = fuzzing::snapshotTree(root);
    const platform::Status unpacked =
        platform::unpackZipArchive(QString::fromStdString(archive.string()), QString::fromStdString(destination.string()));
    const fuzzing::TreeSnapshot after = fuzzing::snapshotTree(root);
    if (!unpacked) {
        fuzzing::check(!unpacked.message.isEmpty(), "a refused archive says nothing of why");
        fuzzing::check(after == before, "a failed unpacking changed the folder or what is around it");
        return 0;
    }
    fuzzing::check(!plainArchiveNamesHoldNul(data, size), "an entry name with a NUL byte was unpacked");
    fuzzing::check(outsidePart(after) == outsidePart(before), "the unpacking wrote outside its folder");
    for (const fs::directory_entry& entry : fs::directory_iterator(destination)) {
        const std::string name = entry.path().filename().string();
        fuzzing::check(name.rfind(".unzip-", 0) != 0, "the unpacking left its staging folder behind");
    }
    return 0;
}
