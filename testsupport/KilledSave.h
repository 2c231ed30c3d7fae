#pragma once
// A save killed part way, as a crash or a kill leaves it: a child process
// saves and is killed at a chosen step of the safe writer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "platform/system/Stream.h"

namespace killedsave {

// bytes saved to path by a child killed before the step at the offset given
// (at < 0: once the new bytes are written, before they are committed).
inline void KilledSave(const std::string& path, const std::string& bytes, plat::TSafeFileWriter::TStep step,
                       int64_t at) {
  const pid_t child = ::fork();
  if (child == 0) {
    plat::TSafeFileWriter w(path);
    w.Stream().WriteBuffer(bytes.data(), int64_t(bytes.size()));
    if (at < 0) ::raise(SIGKILL);
    w.OnStep = [step, at](plat::TSafeFileWriter::TStep now, int64_t where) {
      if (now == step && where == at) ::raise(SIGKILL);
      return 0;
    };
    w.Commit();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save ran to its end";
}

}  // namespace killedsave
