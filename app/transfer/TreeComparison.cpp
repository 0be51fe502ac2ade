// Tree comparison: both trees walked side by side a folder at a time, files hashed as they come;
// or two listings made already, merged in path order, then the digests of same-sized files.
#include "TreeComparison.h"

#include "ContentDigest.h"
#include "TreeListing.h"

#include "FileReading.h"
#include "platform/system/DirectoryWalk.h"
#include "platform/system/Paths.h"
#include "platform/system/Processors.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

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

// Reads each file once and keeps its digest. Large sets are shared out among threads, each with its
// own buffer and hash state, taking the next file as it finishes one.
std::vector<Digest> digestsOf(const std::vector<QString>& paths, quint64 totalBytes)
{
    std::vector<Digest> digests(paths.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        std::vector<std::byte> buffer(size_t(256) * 1024);
        ContentDigest digest;
        if (!digest.usable())
            return;
        for (size_t index = next++; index < paths.size(); index = next++) {
            digest.reset();
            const platform::Status status = platform::readFileInPieces(
                paths[index], buffer, [&](std::span<const std::byte> piece) { digest.add(piece); });
            digests[index] = {status.ok(), digest.value()};
        }
    };

    // Threads pay for themselves once there is more than a moment of reading to share.
    constexpr quint64 kWorthSharingBytes = quint64(8) * 1024 * 1024;
    constexpr size_t kWorthSharingFiles = 64;
    const size_t threadCount = paths.size() < kWorthSharingFiles && totalBytes < kWorthSharingBytes
                                   ? 1
                                   : platform::threadsWorthStarting(8);
    std::vector<std::thread> helpers;
    try {
        for (size_t helper = 1; helper < std::min(threadCount, paths.size()); ++helper) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads, or none: this one does what is left.
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    return digests;
}

QString pathBelow(const QString& folder, const std::string& relativePath)
{
    return platform::joinPath(folder, platform::fromNativePath(QByteArray::fromStdString(relativePath)));
}


ListedKind listedKindOf(const platform::FolderEntry& entry)
{
    if (entry.isLink)
        return ListedKind::Link;
    switch (entry.kind) {
    case platform::ItemKind::Folder: return ListedKind::Folder;
    case platform::ItemKind::File: return ListedKind::File;
    default: return ListedKind::Other;
    }
}

// What one thread needs to hash files: a buffer and a hash state of its own.
struct Hasher {
    std::vector<std::byte> buffer = std::vector<std::byte>(size_t(256) * 1024);
    ContentDigest digest;

    // The digest of the open file's bytes, or nullopt when they could not all be read.
    std::optional<XXH128_hash_t> digestOf(platform::FileReader& file)
    {
        if (!digest.usable())
            return std::nullopt;
        digest.reset();
        const platform::Status status =
            file.readInPieces(buffer, [&](std::span<const std::byte> piece) { digest.add(piece); });
        if (!status.ok())
            return std::nullopt;
        return digest.value();
    }
};

// The two roots of one pair of trees, open.
struct RootPair {
    platform::OpenFolder original;
    platform::OpenFolder copy;
};

// A folder that is a folder on both sides, to be opened and compared: the pair of trees, and its
// path below both roots ("Portrait/Deep").
struct FolderWork {
    size_t pair;
    std::string path;
};

// Files of one folder that are files on both sides, to be compared by size and bytes.
struct FileWork {
    size_t pair;
    std::string folderPath;  // "" for the roots themselves
    std::vector<std::string> names;
};

// Walks the trees of each pair together a folder at a time, each folder's two listings sorted and
// merged, and compares the files that are files on both sides in batches. Folders and batches of
// every pair are shared out among one set of a few threads, the most recent work first, so what
// waits stays near the branches being walked: memory does not grow with the number of files. Work
// names folders by their paths below the roots, so that each helper thread can keep a descriptor
// table of its own (opening and closing files in a shared one makes the threads queue for its
// lock); every file is opened by its name in its open folder.
class Comparison {
public:
    Comparison(std::vector<RootPair> roots, ListedEntries entries)
        : roots_(std::move(roots)), entries_(entries), differences_(roots_.size())
    {
    }

    // The differences of each pair, in the order of the pairs.
    std::vector<std::vector<Difference>> run()
    {
        Hasher hasher;
        for (size_t pair = 0; pair < roots_.size(); ++pair)
            compareFolderPair(roots_[pair].original, roots_[pair].copy, pair, std::string(), hasher);
        work(hasher);
        for (std::thread& helper : helpers_) helper.join();
        for (std::vector<Difference>& differences : differences_)
            std::sort(differences.begin(), differences.end(),
                      [](const Difference& a, const Difference& b) { return a.relativePath < b.relativePath; });
        return std::move(differences_);
    }

private:
    using Work = std::variant<FolderWork, FileWork>;

    static constexpr size_t kBatchFiles = 32;
    // Threads pay for themselves once there are more than a few files to share.
    static constexpr size_t kWorthSharingFiles = 64;

    void report(size_t pair, DifferenceKind kind, std::string path)
    {
        const std::lock_guard lock(mutex_);
        differences_[pair].push_back({kind, std::move(path)});
    }

    void push(Work work)
    {
        std::unique_lock lock(mutex_);
        waiting_.push_back(std::move(work));
        ++unfinished_;
        const bool wake = idle_ > 0;
        lock.unlock();
        if (wake)
            changed_.notify_one();
    }

    // Does waiting work until there is none left anywhere.
    void work(Hasher& hasher)
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (waiting_.empty()) {
                if (unfinished_ == 0)
                    return;
                ++idle_;
                changed_.wait(lock, [&] { return !waiting_.empty() || unfinished_ == 0; });
                --idle_;
                continue;
            }
            const Work next = std::move(waiting_.back());
            waiting_.pop_back();
            lock.unlock();
            if (const FolderWork* folder = std::get_if<FolderWork>(&next))
                compareFolder(*folder, hasher);
            else
                compareFiles(std::get<FileWork>(next), hasher);
            lock.lock();
            if (--unfinished_ == 0) {
                lock.unlock();
                changed_.notify_all();
                lock.lock();
            }
        }
    }

    void startHelpers()
    {
        const size_t threadCount = platform::threadsWorthStarting(8);
        try {
            for (size_t helper = 1; helper < threadCount; ++helper)
                helpers_.emplace_back([this] {
                    // The roots' descriptors are copied into the new table; what the thread opens
                    // it closes itself. Where the table stays shared, the work is the same.
                    (void)platform::useOwnDescriptorTable();
                    Hasher hasher;
                    work(hasher);
                });
        } catch (const std::system_error&) {
            // Fewer threads, or none: the first thread does what is left.
        }
    }

    [[nodiscard]] std::optional<platform::OpenFolder> openBelow(const platform::OpenFolder& root,
                                                                const std::string& path) const
    {
        return root.openBelow(path.empty() ? std::string(".") : path);
    }

    // Opens a folder found on both sides. Where one side cannot be opened it lists nothing there,
    // so what the other side holds directly inside is reported; neither, and nothing is.
    void compareFolder(const FolderWork& folder, Hasher& hasher)
    {
        const RootPair& roots = roots_[folder.pair];
        const std::optional<platform::OpenFolder> original = openBelow(roots.original, folder.path);
        const std::optional<platform::OpenFolder> copy = openBelow(roots.copy, folder.path);
        if (original && copy) {
            compareFolderPair(*original, *copy, folder.pair, folder.path, hasher);
            return;
        }
        const std::string prefix = folder.path + '/';
        if (original) {
            for (const platform::FolderEntry& entry : original->sortedEntries())
                report(folder.pair, DifferenceKind::MissingFromCopy, prefix + entry.name);
        } else if (copy) {
            for (const platform::FolderEntry& entry : copy->sortedEntries())
                report(folder.pair, DifferenceKind::OnlyInCopy, prefix + entry.name);
        }
    }

    // Merges the two sorted listings of a folder: entries on one side only and entries of two kinds
    // are told at once, links compared here, files and folders left as work.
    void compareFolderPair(const platform::OpenFolder& original, const platform::OpenFolder& copy, size_t pair,
                           const std::string& path, Hasher& hasher)
    {
        const std::string prefix = path.empty() ? std::string() : path + '/';
        std::vector<platform::FolderEntry> left = original.sortedEntries();
        std::vector<platform::FolderEntry> right = copy.sortedEntries();
        if (path.empty() && entries_ == ListedEntries::VisibleTopLevel) {
            const auto hidden = [](const platform::FolderEntry& entry) { return entry.name.front() == '.'; };
            std::erase_if(left, hidden);
            std::erase_if(right, hidden);
        }

        FileWork files{pair, path, {}};
        auto leftEntry = left.begin();
        auto rightEntry = right.begin();
        while (leftEntry != left.end() || rightEntry != right.end()) {
            if (rightEntry == right.end() || (leftEntry != left.end() && leftEntry->name < rightEntry->name)) {
                report(pair, DifferenceKind::MissingFromCopy, prefix + leftEntry->name);
                ++leftEntry;
                continue;
            }
            if (leftEntry == left.end() || rightEntry->name < leftEntry->name) {
                report(pair, DifferenceKind::OnlyInCopy, prefix + rightEntry->name);
                ++rightEntry;
                continue;
            }
            std::string& name = leftEntry->name;
            const ListedKind kind = listedKindOf(*leftEntry);
            if (kind != listedKindOf(*rightEntry)) {
                report(pair, DifferenceKind::KindDiffers, prefix + name);
            } else if (kind == ListedKind::Link) {
                const std::optional<std::string> leftTarget = original.linkTarget(name);
                const std::optional<std::string> rightTarget = copy.linkTarget(name);
                if (!leftTarget || !rightTarget)
                    report(pair, DifferenceKind::Unreadable, prefix + name);
                else if (*leftTarget != *rightTarget)
                    report(pair, DifferenceKind::LinkTargetDiffers, prefix + name);
            } else if (kind == ListedKind::File) {
                files.names.push_back(std::move(name));
                if (files.names.size() == kBatchFiles)
                    queueFiles(std::exchange(files, FileWork{pair, path, {}}));
            } else if (kind == ListedKind::Folder) {
                push(FolderWork{pair, prefix + name});
            }
            ++leftEntry;
            ++rightEntry;
        }
        // The last few files are compared here and now, in the folders open already.
        for (const std::string& name : files.names) compareFile(original, copy, pair, prefix, name, hasher);
    }

    void queueFiles(FileWork files)
    {
        push(std::move(files));
        // Until the helpers start only the first thread runs, so the count needs no lock.
        if (!helpersStarted_ && (filesSeen_ += kBatchFiles) >= kWorthSharingFiles) {
            helpersStarted_ = true;
            startHelpers();
        }
    }

    void compareFiles(const FileWork& files, Hasher& hasher)
    {
        const std::string prefix = files.folderPath.empty() ? std::string() : files.folderPath + '/';
        const RootPair& roots = roots_[files.pair];
        const std::optional<platform::OpenFolder> original = openBelow(roots.original, files.folderPath);
        const std::optional<platform::OpenFolder> copy = openBelow(roots.copy, files.folderPath);
        for (const std::string& name : files.names) {
            if (original && copy)
                compareFile(*original, *copy, files.pair, prefix, name, hasher);
            else
                report(files.pair, DifferenceKind::Unreadable, prefix + name);  // the folder went meanwhile
        }
    }

    // Files are compared by size, then by digest. A side that cannot be opened still has its size
    // asked, so that a size that differs is told as such.
    void compareFile(const platform::OpenFolder& original, const platform::OpenFolder& copy, size_t pair,
                     const std::string& prefix, const std::string& name, Hasher& hasher)
    {
        platform::FileReader left(original.descriptor(), name);
        platform::FileReader right(copy.descriptor(), name);
        const std::optional<quint64> leftSize = left.status().ok() ? left.size() : original.ownSize(name);
        const std::optional<quint64> rightSize = right.status().ok() ? right.size() : copy.ownSize(name);
        if (!leftSize || !rightSize) {
            report(pair, DifferenceKind::Unreadable, prefix + name);
            return;
        }
        if (*leftSize != *rightSize) {
            report(pair, DifferenceKind::SizeDiffers, prefix + name);
            return;
        }
        // Empty files are read too: one that cannot be opened is still a fault to report.
        if (!left.status().ok() || !right.status().ok()) {
            report(pair, DifferenceKind::Unreadable, prefix + name);
            return;
        }
        const std::optional<XXH128_hash_t> leftDigest = hasher.digestOf(left);
        const std::optional<XXH128_hash_t> rightDigest = leftDigest ? hasher.digestOf(right) : std::nullopt;
        if (!leftDigest || !rightDigest)
            report(pair, DifferenceKind::Unreadable, prefix + name);
        else if (!XXH128_isEqual(*leftDigest, *rightDigest))
            report(pair, DifferenceKind::ContentDiffers, prefix + name);
    }

    const std::vector<RootPair> roots_;
    const ListedEntries entries_;
    // Written by the first thread before any helper starts, only read after.
    bool helpersStarted_ = false;
    size_t filesSeen_ = 0;
    std::vector<std::thread> helpers_;  // the first thread's alone

    std::mutex mutex_;  // guards what follows
    std::condition_variable changed_;
    std::vector<Work> waiting_;  // the most recent last
    size_t unfinished_ = 0;      // waiting or being done
    size_t idle_ = 0;
    std::vector<std::vector<Difference>> differences_;  // one list for each pair
};

}  // namespace

std::vector<TreeComparison> compareTreePairs(std::span<const TreePair> pairs, ListedEntries entries)
{
    std::vector<TreeComparison> results(pairs.size());
    std::vector<RootPair> roots;
    std::vector<size_t> compared;  // the index in pairs of each of roots
    for (size_t index = 0; index < pairs.size(); ++index) {
        platform::Result<platform::OpenFolder> original = platform::OpenFolder::open(pairs[index].original);
        if (!original) {
            results[index].status = original.status();
            continue;
        }
        platform::Result<platform::OpenFolder> copy = platform::OpenFolder::open(pairs[index].copy);
        if (!copy) {
            results[index].status = copy.status();
            continue;
        }
        roots.push_back({std::move(*original), std::move(*copy)});
        compared.push_back(index);
    }
    std::vector<std::vector<Difference>> differences = Comparison(std::move(roots), entries).run();
    for (size_t root = 0; root < compared.size(); ++root)
        results[compared[root]].differences = std::move(differences[root]);
    return results;
}

TreeComparison compareTrees(const QString& original, const QString& copy, ListedEntries entries)
{
    const TreePair pair{original, copy};
    return std::move(compareTreePairs(std::span(&pair, 1), entries).front());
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
