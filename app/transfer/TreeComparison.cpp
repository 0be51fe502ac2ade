// Tree comparison: two listings merged in path order, then the digests of same-sized files.
#include "TreeComparison.h"

#include "TreeListing.h"

#include "platform/FileReading.h"
#include "platform/Paths.h"

#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <thread>

namespace Transfer {
namespace {

// True when path lies below a folder that the other side lacks or holds as something else: the
// folder itself is reported, so what is below it is not.
bool belowUnmatchedFolder(const std::string& path, const TreeListing& other)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    const auto parent = other.find(path.substr(0, slash));
    return parent == other.end() || parent->second.kind != ListedKind::Folder;
}

struct Digest {
    bool read = false;
    XXH128_hash_t value{};
};

struct StateDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// Reads each file once and keeps its digest. Large sets are shared out among threads, each with its
// own buffer and hash state, taking the next file as it finishes one.
std::vector<Digest> digestsOf(const std::vector<QString>& paths, quint64 totalBytes)
{
    std::vector<Digest> digests(paths.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        std::vector<std::byte> buffer(size_t(256) * 1024);
        const std::unique_ptr<XXH3_state_t, StateDeleter> state(XXH3_createState());
        if (!state)
            return;
        for (size_t index = next++; index < paths.size(); index = next++) {
            XXH3_128bits_reset(state.get());
            const platform::Status status =
                platform::readFileInPieces(paths[index], buffer, [&](std::span<const std::byte> piece) {
                    XXH3_128bits_update(state.get(), piece.data(), piece.size());
                });
            digests[index] = {status.ok(), XXH3_128bits_digest(state.get())};
        }
    };

    // Threads pay for themselves once there is more than a moment of reading to share.
    constexpr quint64 kWorthSharingBytes = quint64(8) * 1024 * 1024;
    constexpr size_t kWorthSharingFiles = 64;
    const size_t threadCount = paths.size() < kWorthSharingFiles && totalBytes < kWorthSharingBytes
                                   ? 1
                                   : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::thread> helpers;
    for (size_t helper = 1; helper < std::min(threadCount, paths.size()); ++helper) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    return digests;
}

QString pathBelow(const QString& folder, const std::string& relativePath)
{
    return platform::joinPath(folder, platform::fromNativePath(QByteArray::fromStdString(relativePath)));
}

}  // namespace

TreeComparison compareTrees(const QString& original, const QString& copy, ListedEntries entries)
{
    TreeComparison result;
    TreeListing originalListing;
    TreeListing copyListing;
    result.status = listTree(original, entries, originalListing);
    if (result.status.ok())
        result.status = listTree(copy, entries, copyListing);
    if (result.status.ok())
        result.differences = compareListings(original, originalListing, copy, copyListing);
    return result;
}

std::vector<Difference> compareListings(const QString& original, const TreeListing& originalListing,
                                        const QString& copy, const TreeListing& copyListing)
{
    std::vector<Difference> differences;
    std::vector<std::string> sameSized;  // files whose bytes decide
    quint64 sameSizedBytes = 0;
    auto originalEntry = originalListing.begin();
    auto copyEntry = copyListing.begin();
    const auto report = [&](DifferenceKind kind, const std::string& path) { differences.push_back({kind, path}); };
    while (originalEntry != originalListing.end() || copyEntry != copyListing.end()) {
        if (copyEntry == copyListing.end() ||
            (originalEntry != originalListing.end() && originalEntry->first < copyEntry->first)) {
            if (!belowUnmatchedFolder(originalEntry->first, copyListing))
                report(DifferenceKind::MissingFromCopy, originalEntry->first);
            ++originalEntry;
            continue;
        }
        if (originalEntry == originalListing.end() || copyEntry->first < originalEntry->first) {
            if (!belowUnmatchedFolder(copyEntry->first, originalListing))
                report(DifferenceKind::OnlyInCopy, copyEntry->first);
            ++copyEntry;
            continue;
        }
        const std::string& path = originalEntry->first;
        const ListedEntry& left = originalEntry->second;
        const ListedEntry& right = copyEntry->second;
        if (left.kind != right.kind)
            report(DifferenceKind::KindDiffers, path);
        else if (!left.readable || !right.readable)
            report(DifferenceKind::Unreadable, path);
        else if (left.kind == ListedKind::Link && left.linkTarget != right.linkTarget)
            report(DifferenceKind::LinkTargetDiffers, path);
        else if (left.kind == ListedKind::File && left.size != right.size)
            report(DifferenceKind::SizeDiffers, path);
        else if (left.kind == ListedKind::File) {
            // Empty files are read too: one that cannot be opened is still a fault to report.
            sameSized.push_back(path);
            sameSizedBytes += 2 * left.size;
        }
        ++originalEntry;
        ++copyEntry;
    }

    std::vector<QString> paths;
    paths.reserve(2 * sameSized.size());
    for (const std::string& path : sameSized) {
        paths.push_back(pathBelow(original, path));
        paths.push_back(pathBelow(copy, path));
    }
    const std::vector<Digest> digests = digestsOf(paths, sameSizedBytes);
    for (size_t index = 0; index < sameSized.size(); ++index) {
        const Digest& left = digests[2 * index];
        const Digest& right = digests[2 * index + 1];
        if (!left.read || !right.read)
            report(DifferenceKind::Unreadable, sameSized[index]);
        else if (!XXH128_isEqual(left.value, right.value))
            report(DifferenceKind::ContentDiffers, sameSized[index]);
    }
    std::stable_sort(differences.begin(), differences.end(),
                     [](const Difference& a, const Difference& b) { return a.relativePath < b.relativePath; });
    return differences;
}

}  // namespace Transfer
