#include "platform/ui/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace plat {

std::string TNamedMutex::LockFileFor(const std::string& name) {
  const char* rt = std::getenv("XDG_RUNTIME_DIR");
  if (rt && *rt && access(rt, W_OK) == 0) return std::string(rt) + "/" + name + ".lock";
  // The temporary folder is shared: the user id keeps users apart.
  return (std::filesystem::temp_directory_path() /
          (name + "-" + std::to_string(getuid()) + ".lock"))
      .string();
}

TNamedMutex::TNamedMutex(const std::string& name) : FPath(LockFileFor(name)) {
  FFd = open(FPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (FFd >= 0 && flock(FFd, LOCK_SH | LOCK_NB) != 0) {
    close(FFd);
    FFd = -1;
  }
}

TNamedMutex::~TNamedMutex() {
  if (FFd >= 0) close(FFd);  // closing drops the lock; the file stays for the next run
}

}  // namespace plat
