// A fresh folder for a fuzz target's files, removed when the program ends, and a snapshot of a
// tree to tell whether anything in it changed.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace fuzzing {

// The folder, made on first use under the temporary folder and removed at exit.
[[nodiscard]] const std::filesystem::path& sandboxFolder(const char* purpose);

// Every entry below root (root itself left out) by its relative path: kind, permission bits,
// and a file's contents and modification time or a link's target. Folders' times are left out,
// as making and removing an entry in one changes them.
using TreeSnapshot = std::map<std::string, std::string>;
[[nodiscard]] TreeSnapshot snapshotTree(const std::filesystem::path& root);

// Writes bytes to path, replacing what is there.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace fuzzing
