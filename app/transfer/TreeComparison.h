// Comparing a copy of a folder tree with the tree it was copied from: names, kinds, sizes, the
// bytes of files and the targets of links.
#pragma once

#include "TreeListing.h"

#include "platform/system/Status.h"

#include <QString>

#include <span>
#include <string>
#include <vector>

namespace Transfer {

enum class DifferenceKind {
    MissingFromCopy,    // in the original only
    OnlyInCopy,         // in the copy only
    KindDiffers,        // say a file on one side and a folder or a link on the other
    SizeDiffers,        // files of different sizes
    ContentDiffers,     // files of the same size with other bytes
    LinkTargetDiffers,  // links that point at different texts
    Unreadable,         // a file or link on either side that could not be read through
};

struct Difference {
    DifferenceKind kind;
    // The entry's path below both folders, as the file system's bytes: "Portrait/a.qlm".
    std::string relativePath;

    bool operator==(const Difference&) const = default;
};

struct TreeComparison {
    platform::Status status;              // fails only when either folder cannot be walked
    std::vector<Difference> differences;  // in the byte order of the paths; none for equal trees
};

// Walks both folders together, a folder at a time, and compares the entries that entries selects
// on each side. Links are compared by the text they hold and never followed; other items (pipes,
// devices) by their kind. Files of one size are compared by an XXH3 digest of their bytes, each
// file read once, several at a time on large trees, while the walk goes on; memory does not grow
// with the number of files. Where a folder is missing from one side, or is something else there,
// only the folder is reported, not each entry below it; where a folder cannot be opened on one
// side, what the other holds directly inside it is reported.
[[nodiscard]] TreeComparison compareTrees(const QString& original, const QString& copy,
                                          ListedEntries entries = ListedEntries::All);

// A folder and its copy, for compareTreePairs.
struct TreePair {
    QString original;
    QString copy;
};

// Compares each pair as compareTrees does, all of them at once with one set of threads, so that the
// last files of one pair are read while the next is walked: one result for each pair, in order.
[[nodiscard]] std::vector<TreeComparison> compareTreePairs(std::span<const TreePair> pairs,
                                                           ListedEntries entries = ListedEntries::All);

// The same comparison of listings that listTree made of original and copy; reads the files of one
// size that both hold, from those folders.
[[nodiscard]] std::vector<Difference> compareListings(const QString& original, const TreeListing& originalListing,
                                                      const QString& copy, const TreeListing& copyListing);

}  // namespace Transfer
