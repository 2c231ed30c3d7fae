#pragma once
// The system calls the file streams and the safe writer share, with their
// errors raised as the streams raise them. Private to platform/system.
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace plat::calls {

// "Cannot <verb> file "<path>". <strerror(err)>" as an E.
template <class E>
[[noreturn]] void FileError(const char* verb, const std::string& path, int err);
template <class E>
[[noreturn]] void FileRefused(const char* verb, const std::string& path, const char* why);

// Why an open file is no document; nullptr for a regular file.
const char* NotAFile(mode_t mode);

// Whole transfers at an offset; a short read only at the end of the file.
int64_t ReadAt(int fd, uint8_t* p, int64_t count, int64_t at, const std::string& path);
void WriteAt(int fd, const uint8_t* p, int64_t count, int64_t at, const std::string& path);

}  // namespace plat::calls
