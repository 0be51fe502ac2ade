// Tree comparison: both trees walked side by side a folder at a time, files hashed as they come.
#include "TreeComparison.h"

#include "platform/DirectoryWalk.h"
#include "platform/FileReading.h"

#include <xxhash.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace Transfer {
namespace {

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

struct StateDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// What one thread needs to hash files: a buffer and a hash state of its own.
struct Hasher {
    std::vector<std::byte> buffer = std::vector<std::byte>(size_t(256) * 1024);
    std::unique_ptr<XXH3_state_t, StateDeleter> state{XXH3_createState()};

    // The digest of the open file's bytes, or nullopt when they could not all be read.
    std::optional<XXH128_hash_t> digestOf(platform::FileReader& file)
    {
        if (!state)
            return std::nullopt;
        XXH3_128bits_reset(state.get());
        const platform::Status status = file.readInPieces(buffer, [&](std::span<const std::byte> piece) {
            XXH3_128bits_update(state.get(), piece.data(), piece.size());
        });
        if (!status.ok())
            return std::nullopt;
        return XXH3_128bits_digest(state.get());
    }
};

// One folder open on both sides, shared by the work below it that waits to be done.
struct FolderPair {
    platform::OpenFolder original;
    platform::OpenFolder copy;
    std::string prefix;  // the folder's path below both roots, with a "/" after it ("" at the top)
};

// A folder that is a folder on both sides, to be opened and compared: name inside parent.
struct FolderWork {
    std::shared_ptr<const FolderPair> parent;
    std::string name;
};

// Files of one folder that are files on both sides, to be compared by size and bytes.
struct FileWork {
    std::shared_ptr<const FolderPair> folders;
    std::vector<std::string> names;
};

// Walks both trees together a folder at a time, each folder's two listings sorted and merged, and
// compares the files that are files on both sides in batches. Folders and batches are shared out
// among a few threads, the most recent work first, so what waits stays near the branches being
// walked: memory does not grow with the number of files, and every file is opened by its name in
// its open folder.
class Comparison {
public:
    explicit Comparison(ListedEntries entries) : entries_(entries) {}

    std::vector<Difference> run(platform::OpenFolder original, platform::OpenFolder copy)
    {
        const auto root =
            std::make_shared<const FolderPair>(FolderPair{std::move(original), std::move(copy), std::string()});
        Hasher hasher;
        compareFolderPair(root, hasher);
        work(hasher);
        for (std::thread& helper : helpers_) helper.join();
        std::sort(differences_.begin(), differences_.end(),
                  [](const Difference& a, const Difference& b) { return a.relativePath < b.relativePath; });
        return std::move(differences_);
    }

private:
    using Work = std::variant<FolderWork, FileWork>;

    static constexpr size_t kBatchFiles = 16;
    // Threads pay for themselves once there are more than a few files to share.
    static constexpr size_t kWorthSharingFiles = 64;

    void report(DifferenceKind kind, std::string path)
    {
        const std::lock_guard lock(mutex_);
        differences_.push_back({kind, std::move(path)});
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
            Work next = std::move(waiting_.back());
            waiting_.pop_back();
            lock.unlock();
            if (FolderWork* folder = std::get_if<FolderWork>(&next))
                compareFolder(*folder, hasher);
            else
                compareFiles(std::get<FileWork>(next), hasher);
            next = Work();  // lets go of the folders before the count says the work is done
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
        const size_t threadCount = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
        try {
            for (size_t helper = 1; helper < threadCount; ++helper)
                helpers_.emplace_back([this] {
                    Hasher hasher;
                    work(hasher);
                });
        } catch (const std::system_error&) {
            // Fewer threads, or none: the first thread does what is left.
        }
    }

    // Opens a folder found on both sides. Where one side cannot be opened it lists nothing there,
    // so what the other side holds directly inside is reported; neither, and nothing is.
    void compareFolder(const FolderWork& folder, Hasher& hasher)
    {
        std::optional<platform::OpenFolder> original = folder.parent->original.openChild(folder.name);
        std::optional<platform::OpenFolder> copy = folder.parent->copy.openChild(folder.name);
        std::string prefix = folder.parent->prefix + folder.name + '/';
        if (original && copy) {
            compareFolderPair(std::make_shared<const FolderPair>(
                                  FolderPair{std::move(*original), std::move(*copy), std::move(prefix)}),
                              hasher);
            return;
        }
        if (original) {
            for (const platform::FolderEntry& entry : original->sortedEntries())
                report(DifferenceKind::MissingFromCopy, prefix + entry.name);
        } else if (copy) {
            for (const platform::FolderEntry& entry : copy->sortedEntries())
                report(DifferenceKind::OnlyInCopy, prefix + entry.name);
        }
    }

    // Merges the two sorted listings of a folder: entries on one side only and entries of two kinds
    // are told at once, links compared here, files and folders left as work.
    void compareFolderPair(const std::shared_ptr<const FolderPair>& folders, Hasher& hasher)
    {
        const std::string& prefix = folders->prefix;
        std::vector<platform::FolderEntry> left = folders->original.sortedEntries();
        std::vector<platform::FolderEntry> right = folders->copy.sortedEntries();
        if (prefix.empty() && entries_ == ListedEntries::VisibleTopLevel) {
            const auto hidden = [](const platform::FolderEntry& entry) { return entry.name.front() == '.'; };
            std::erase_if(left, hidden);
            std::erase_if(right, hidden);
        }

        FileWork files{folders, {}};
        const auto queueFiles = [&] {
            push(std::exchange(files, FileWork{folders, {}}));
            // Until the helpers start, only the first thread runs, so the count needs no lock.
            if (!helpersStarted_ && (filesSeen_ += kBatchFiles) >= kWorthSharingFiles) {
                helpersStarted_ = true;
                startHelpers();
            }
        };
        auto leftEntry = left.begin();
        auto rightEntry = right.begin();
        while (leftEntry != left.end() || rightEntry != right.end()) {
            if (rightEntry == right.end() || (leftEntry != left.end() && leftEntry->name < rightEntry->name)) {
                report(DifferenceKind::MissingFromCopy, prefix + leftEntry->name);
                ++leftEntry;
                continue;
            }
            if (leftEntry == left.end() || rightEntry->name < leftEntry->name) {
                report(DifferenceKind::OnlyInCopy, prefix + rightEntry->name);
                ++rightEntry;
                continue;
            }
            std::string& name = leftEntry->name;
            const ListedKind kind = listedKindOf(*leftEntry);
            if (kind != listedKindOf(*rightEntry)) {
                report(DifferenceKind::KindDiffers, prefix + name);
            } else if (kind == ListedKind::Link) {
                const std::optional<std::string> leftTarget = folders->original.linkTarget(name);
                const std::optional<std::string> rightTarget = folders->copy.linkTarget(name);
                if (!leftTarget || !rightTarget)
                    report(DifferenceKind::Unreadable, prefix + name);
                else if (*leftTarget != *rightTarget)
                    report(DifferenceKind::LinkTargetDiffers, prefix + name);
            } else if (kind == ListedKind::File) {
                files.names.push_back(std::move(name));
                if (files.names.size() == kBatchFiles)
                    queueFiles();
            } else if (kind == ListedKind::Folder) {
                push(FolderWork{folders, std::move(name)});
            }
            ++leftEntry;
            ++rightEntry;
        }
        // The last few files are compared here and now: they are this thread's next work anyway.
        if (!files.names.empty())
            compareFiles(files, hasher);
    }

    void compareFiles(const FileWork& files, Hasher& hasher)
    {
        for (const std::string& name : files.names) compareFile(*files.folders, name, hasher);
    }

    // Files are compared by size, then by digest. A side that cannot be opened still has its size
    // asked, so that a size that differs is told as such.
    void compareFile(const FolderPair& folders, const std::string& name, Hasher& hasher)
    {
        platform::FileReader left(folders.original.descriptor(), name);
        platform::FileReader right(folders.copy.descriptor(), name);
        const std::optional<quint64> leftSize = left.status().ok() ? left.size() : folders.original.ownSize(name);
        const std::optional<quint64> rightSize = right.status().ok() ? right.size() : folders.copy.ownSize(name);
        if (!leftSize || !rightSize) {
            report(DifferenceKind::Unreadable, folders.prefix + name);
            return;
        }
        if (*leftSize != *rightSize) {
            report(DifferenceKind::SizeDiffers, folders.prefix + name);
            return;
        }
        // Empty files are read too: one that cannot be opened is still a fault to report.
        if (!left.status().ok() || !right.status().ok()) {
            report(DifferenceKind::Unreadable, folders.prefix + name);
            return;
        }
        const std::optional<XXH128_hash_t> leftDigest = hasher.digestOf(left);
        const std::optional<XXH128_hash_t> rightDigest = leftDigest ? hasher.digestOf(right) : std::nullopt;
        if (!leftDigest || !rightDigest)
            report(DifferenceKind::Unreadable, folders.prefix + name);
        else if (!XXH128_isEqual(*leftDigest, *rightDigest))
            report(DifferenceKind::ContentDiffers, folders.prefix + name);
    }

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
    std::vector<Difference> differences_;
};

}  // namespace

TreeComparison compareTrees(const QString& original, const QString& copy, ListedEntries entries)
{
    TreeComparison result;
    std::optional<platform::OpenFolder> originalRoot = platform::OpenFolder::open(original, &result.status);
    if (!originalRoot)
        return result;
    std::optional<platform::OpenFolder> copyRoot = platform::OpenFolder::open(copy, &result.status);
    if (!copyRoot)
        return result;
    result.differences = Comparison(entries).run(std::move(*originalRoot), std::move(*copyRoot));
    return result;
}

}  // namespace Transfer
