// File-system helpers: free space, modification time, the program's folders, and replacing a
// file without ever losing the old one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Export.h"

namespace lqp {

// Bytes available to the user on the file system holding `path`. A path that does not exist
// yet is measured at its nearest existing parent folder. Empty when nothing can be measured.
LQP_API std::optional<std::uint64_t> freeSpace(const std::string& path);
// Modification time in nanoseconds since the epoch, empty when the file does not exist.
LQP_API std::optional<std::int64_t> modificationTime(const std::string& path);
// Folder of the running executable, without a trailing "/".
LQP_API std::string programFolder();
// The user's cache and data folders for Lumquil ($XDG_CACHE_HOME/lumquil and
// $XDG_DATA_HOME/lumquil, with the XDG defaults); not created here.
LQP_API std::string userCacheFolder();
LQP_API std::string userDataFolder();

// How replaceFile ended.
enum class ReplaceResult { Replaced, CannotCreate, WriteFailed, CannotReplace };

// The one way the program writes a new version of a file below Qt (Qt code uses QSaveFile,
// which keeps the same promises). `write` fills a file made under a fresh name beside `path`
// (beside the file a symbolic link names, following every link, so the link stays); only when
// `write` answers true is that file flushed to disk (fsync) and renamed over the target. The
// new file has the old one's mode; a file that did not exist gets 0666 less the umask, as the
// kernel applies it when the file is made (the process umask is never changed, so other
// threads making files meanwhile are not affected). On every failure the temporary file is
// removed, the target is left as it was and errno tells why.
LQP_API ReplaceResult replaceFile(const std::string& path, const std::function<bool(const std::string& temporary)>& write);

}  // namespace lqp
