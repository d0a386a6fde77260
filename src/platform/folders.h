// The folders the program works in and small file helpers. The program folder (the folder of
// the executable) holds the settings, command and trace files; the Desktop folder is where the
// default record, snapshot and upgrade folders lie. Tests point both at temporary folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Folder of the running executable, or the folder set by SetProgramFolder.
std::filesystem::path ProgramFolder();
// Replaces the program folder for this process (tests); an empty path restores the real one.
void SetProgramFolder(const std::filesystem::path& folder);

// $XDG_DESKTOP_DIR when set, else $HOME/Desktop (home from the password database when $HOME is
// not set), or the folder set by SetDesktopFolder.
std::filesystem::path DesktopFolder();
// Replaces the Desktop folder for this process (tests); an empty path restores the real one.
void SetDesktopFolder(const std::filesystem::path& folder);

// The folder's text ending in "/": one is appended when it does not end in one, so that a
// file name can follow it (an empty text gives "/").
std::string WithTrailingSlash(std::string folder);

bool FileExists(const std::filesystem::path& path);
bool IsDirectory(const std::filesystem::path& path);
// Creates the folder and every missing parent. True when the folder exists afterwards.
bool CreateFolders(const std::filesystem::path& folder);

// The whole file, or nothing when it cannot be read or is larger than maxBytes.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                       std::size_t maxBytes = 64u << 20);

// Writes data to a temporary file in the same folder, flushes it to disk and renames it over
// path, then syncs the folder so that the rename is on the disk too. On failure the old file is
// left as it was and the temporary file removed. The temporary file is ".<name>.<pid>.XXXXXX"
// (hidden, named with the writing process) and locked while it is written, so that a write cut
// by a kill, a crash or a power cut leaves a file that RemoveAtomicWriteLeftovers can tell from
// one a running process writes.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> data);

// How old by its last change a temporary file of the earlier naming (".<name>.XXXXXX", without a
// process) must be to be taken for a leftover: far longer than any write takes.
inline constexpr std::int64_t kAtomicWriteLeftoverAgeSeconds = 600;

// Removes the temporary files that writes of path by WriteFileAtomically left when they were cut
// (a kill, a crash, a power cut), and returns their names: those of a process that no longer
// runs here, and those of the earlier naming last changed kAtomicWriteLeftoverAgeSeconds ago or
// more. A file is kept when it is no regular file, when its process runs (this one included) or
// may (another user's), and when a lock is held on it (its writer runs on another machine that
// shares the folder).
std::vector<std::string> RemoveAtomicWriteLeftovers(const std::filesystem::path& path);

// The process in the name of a temporary file of WriteFileAtomically for the file named target:
// its id, 0 for one of the earlier naming; nothing for any other name.
std::optional<int> AtomicWriteTempPid(std::string_view name, std::string_view target);

// Bytes free for an unprivileged user on the file system holding path (a file or folder);
// nothing when path does not exist or the query fails.
std::optional<std::uint64_t> DiskFreeBytes(const std::filesystem::path& path);

}  // namespace platform
