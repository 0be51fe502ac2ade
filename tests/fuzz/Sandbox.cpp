// The fuzz targets' sandbox folder and tree snapshots.
#include "Sandbox.h"

#include "FuzzCheck.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <sys/stat.h>

namespace fuzzing {
namespace {

// Owns a folder on disk for as long as the object lives. sandboxFolder keeps one in a static, so
// the tree goes when the program ends by a normal exit; an abort runs no static destructors and
// leaves it behind.
class RemovedAtExit {
public:
    explicit RemovedAtExit(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~RemovedAtExit()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would terminate the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // A copy's destructor would remove the folder while the other object still names it.
    RemovedAtExit(const RemovedAtExit&) = delete;
    RemovedAtExit& operator=(const RemovedAtExit&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

std::string contents(const std::filesystem::path& path, std::size_t size)
{
    std::string bytes(size, '\0');
    std::ifstream stream(path, std::ios::binary);
    // A file shorter than size sets the fail bit, as does one that didn't open, so bytes is never
    // returned partly filled.
    check(static_cast<bool>(stream.read(bytes.data(), static_cast<std::streamsize>(size))), "cannot read a file of the sandbox");
    return bytes;
}

}  // namespace

const std::filesystem::path& sandboxFolder(const char* purpose)
{
    // Initialised once, so purpose counts only on the first call; later calls get the same folder
    // whatever they pass.
    static const RemovedAtExit sandbox([purpose] {
        // mkdtemp needs the six trailing X's and overwrites them in place, so pattern then holds
        // the real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "brenvo-fuzz-").string() + purpose + "-XXXXXX";
        check(::mkdtemp(pattern.data()) != nullptr, "cannot make the sandbox folder");
        return std::filesystem::path(pattern);
    }());
    return sandbox.folder();
}

TreeSnapshot snapshotTree(const std::filesystem::path& root)
{
    TreeSnapshot snapshot;
    std::error_code error;
    // Links to folders are not followed. An error ends the loop and is reported after it.
    for (auto walk = std::filesystem::recursive_directory_iterator(root, error);
         !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
        const std::filesystem::path& path = walk->path();
        struct stat info {};
        // lstat describes a link itself, not its target.
        check(::lstat(path.c_str(), &info) == 0, "an entry of the snapshot vanished");
        std::string description = std::to_string(info.st_mode);
        // Nanoseconds reveal a rewrite with equal bytes: mode 0100644, time 5 s 20 ns and contents
        // "old" give "33188 file 5.20 old".
        if (S_ISREG(info.st_mode))
            description += " file " + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) +
                           " " + contents(path, static_cast<std::size_t>(info.st_size));
        else if (S_ISLNK(info.st_mode))
            description += " link " + std::filesystem::read_symlink(path).string();
        snapshot[std::filesystem::relative(path, root).string()] = description;
    }
    check(!error, "cannot walk the sandbox");
    return snapshot;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error still reaches the check.
    stream.close();
    check(!stream.fail(), "cannot write a file of the sandbox");
}

}  // namespace fuzzing
