#pragma once
// The screen recording the animation benchmarks work on, as a user would
// make one: ffmpeg's test picture, 300 frames of 1280 x 720 at 30 frames a
// second, one palette for the clip (palettegen) and its frames mapped to it
// (paletteuse), so each frame after the first holds the rectangle that
// changed, with see-through pixels where nothing did. Made once a run in the
// benchmark's folder; ffmpeg is needed, and without it the benchmark fails
// saying so.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "SideBySide.h"

namespace bench {

constexpr int kRecordedFrames = 300;

// The command that writes the recording to path.
inline std::string RecordingCommand(const std::string& path) {
  return "ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30:duration=10 "
         "-filter_complex '[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse' '" +
         path + "'";
}

// The recording's path; empty when ffmpeg could not make it.
inline const std::string& RecordingFile() {
  static const std::string path = [] {
    const std::string p = TempDir() + "/recording.gif";
    return std::system((RecordingCommand(p) + " >/dev/null 2>&1").c_str()) == 0 && FileBytes(p) > 0 ? p
                                                                                                 : std::string();
  }();
  return path;
}

// The recording, or an empty path after failing the benchmark.
inline const std::string& Recording(benchmark::State& state) {
  const std::string& path = RecordingFile();
  if (path.empty()) state.SkipWithError("ffmpeg is needed to make the screen recording");
  return path;
}

}  // namespace bench
