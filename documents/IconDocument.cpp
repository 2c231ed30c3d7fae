// Icon documents: sub-icons with marker colours, and the group's file access.
#include "documents/DocumentFiles.h"
#include "documents/FrameGroups.h"
#include "documents/IcoFormat.h"

TIconFrame::TIconFrame() = default;
TIconFrame::~TIconFrame() = default;

void TIconFrame::SetForeColor(plat::TColor color) {
  // The two marker colours are kept as given, because snapping them to the nearest palette colour
  // would turn them into ordinary pixels. Any other colour is moved to its nearest palette entry.
  ForeColor = color == clMarkTransparent || color == clMarkInverting ? color : NearestColor(color);
}

void TIconFrame::SetBackColor(plat::TColor color) {
  BackColor = color == clMarkTransparent || color == clMarkInverting ? color : NearestColor(color);
}

// 32 bits: what an icon with an alpha channel is read as.
std::string TIconFrame::GetColorModes() const { return ColorModesText({1, 4, 8, 16, 24, 32}); }

// The frame is bound to this group before it is handed back, so the caller receives a frame that
// already knows its group.
std::unique_ptr<TWorkFrame> TIconGroup::CreateFrame() {
  auto frame = std::make_unique<TIconFrame>();
  frame->SetGroup(this);
  return frame;
}

// The group's list stops at 24 bits, while a frame also offers 32.
std::string TIconGroup::GetColorModes() const { return ColorModesText({1, 4, 8, 16, 24}); }

void TIconGroup::LoadFromFile(const std::string& path) {
  plat::TMemoryStream file;
  file.LoadFromFile(path);
  // ReadIconFile appends nothing unless the whole file decodes. If it throws, the base load and
  // the fingerprint below never run.
  ReadIconFile(*this, file.Memory(), file.Bytes().size());
  TImageGroup::LoadFromFile(path);
  // The fingerprint is taken from the same bytes that were decoded.
  FileStamp.Fingerprint = plat::FingerprintOf(file.Memory(), file.Bytes().size());
}

void TIconGroup::SaveToFile(const std::string& path) {
  WriteDocumentFile(FileStamp, FileName, path, [&](plat::TStream& out) {
    // The file's bytes are built inside the writer's callback, so the encoding runs as part of the
    // write.
    const std::vector<uint8_t> bytes = WriteIconFile(*this);
    out.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  });
  TImageGroup::SaveToFile(path);
}
