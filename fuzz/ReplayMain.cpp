// Feeds every file of a seed folder (or single files) through a fuzz entry point.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Whichever fuzz target this file is linked with supplies the entry point; its return value is not
// looked at.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void RunOne(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  // Reads the whole file in binary; a file that cannot be opened gives no bytes and still runs as
  // an empty input.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      for (auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file()) { RunOne(e.path()); ++count; }
    } else {
      RunOne(p);
      ++count;
    }
  }
  std::printf("replayed %d inputs\n", count);
  // Exit status 1 when nothing was replayed, as when only empty folders were named.
  return count > 0 ? 0 : 1;
}
