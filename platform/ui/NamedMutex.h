#pragma once
// A named lock that other processes can see while the program runs: a shared
// lock on "<name>.lock" in the user's runtime folder ($XDG_RUNTIME_DIR, else
// the temporary folder). It is not owned by anybody: a second instance takes
// it too, and an exclusive lock attempt fails while any instance holds it.
// Failing to make it is silent, as nothing depends on it.
#include <string>

namespace plat {

class TNamedMutex {
public:
  explicit TNamedMutex(const std::string& name);
  ~TNamedMutex();
  TNamedMutex(const TNamedMutex&) = delete;
  TNamedMutex& operator=(const TNamedMutex&) = delete;

  bool Held() const { return FFd >= 0; }
  const std::string& LockFile() const { return FPath; }

  static std::string LockFileFor(const std::string& name);

private:
  std::string FPath;
  int FFd = -1;
};

}  // namespace plat
