// The segments kept beside an edited picture: EXIF, XMP and Photoshop's
// resources revised for it, and those that stood after a scan put back there.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/graphics/JpegLib.h"

namespace plat::jpeg {

namespace {

// The TIFF structure inside an EXIF segment, bounds-checked: offsets count
// from the TIFF header, after "Exif\0\0".
class TExif {
public:
  explicit TExif(std::vector<uint8_t>& data) : B(data) {
    Motorola = B.size() >= kBase + 8 && B[kBase] == 'M';
  }
  bool In(size_t at, size_t n) const { return kBase + at <= B.size() && n <= B.size() - kBase - at; }
  uint32_t Get(size_t at, int n) const {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t(B[kBase + at + size_t(Motorola ? n - 1 - i : i)]) << (8 * i);
    return v;
  }
  void Put(size_t at, int n, uint32_t v) {
    for (int i = 0; i < n; ++i) B[kBase + at + size_t(Motorola ? n - 1 - i : i)] = uint8_t(v >> (8 * i));
  }
  // The first IFD's offset, 0 when the header is not TIFF's.
  size_t FirstIfd() const { return In(0, 8) && Get(2, 2) == 42 ? Get(4, 4) : 0; }
  int Entries(size_t ifd) const { return ifd && In(ifd, 2) && In(ifd, 2 + 12 * size_t(Get(ifd, 2)) + 4) ? int(Get(ifd, 2)) : 0; }
  size_t Entry(size_t ifd, int i) const { return ifd + 2 + 12 * size_t(i); }
  size_t Next(size_t ifd) const { return Entry(ifd, Entries(ifd)); }

  // Where a picture dimension is stored (SHORT or LONG, one value): its new value.
  void SetDimension(size_t entry, uint32_t v) {
    const uint32_t type = Get(entry + 2, 2);
    if (Get(entry + 4, 4) != 1) return;
    if (type == 4) Put(entry + 8, 4, v);
    if (type == 3 && v <= 0xFFFF) Put(entry + 8, 2, v);
  }
  void SetDimensions(size_t ifd, uint32_t width, uint32_t height, uint32_t widthTag, uint32_t heightTag) {
    for (int i = 0; i < Entries(ifd); ++i) {
      const size_t e = Entry(ifd, i);
      if (Get(e, 2) == widthTag) SetDimension(e, width);
      if (Get(e, 2) == heightTag) SetDimension(e, height);
    }
  }
  size_t SubIfd(size_t ifd, uint32_t tag) const {
    for (int i = 0; i < Entries(ifd); ++i)
      if (Get(Entry(ifd, i), 2) == tag) return Get(Entry(ifd, i) + 8, 4);
    return 0;
  }
  void SetShort(size_t ifd, uint32_t tag, uint32_t v) {
    for (int i = 0; i < Entries(ifd); ++i)
      if (Get(Entry(ifd, i), 2) == tag && Get(Entry(ifd, i) + 2, 2) == 3) Put(Entry(ifd, i) + 8, 2, v);
  }
  size_t Size() const { return B.size() - std::min(B.size(), kBase); }

  // The bytes an IFD takes: its entries and the values stored outside them.
  struct TRange {
    size_t From, To;
  };
  void AddRanges(size_t ifd, std::vector<TRange>& to) const {
    static constexpr uint8_t kTypeBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    if (!Entries(ifd)) return;
    to.push_back({ifd, Next(ifd) + 4});
    for (int i = 0; i < Entries(ifd); ++i) {
      const size_t e = Entry(ifd, i);
      const uint32_t type = Get(e + 2, 2);
      const uint64_t bytes = type < sizeof kTypeBytes ? uint64_t(Get(e + 4, 4)) * kTypeBytes[type] : 0;
      if (bytes > 4 && In(Get(e + 8, 4), size_t(bytes))) to.push_back({Get(e + 8, 4), Get(e + 8, 4) + size_t(bytes)});
    }
  }
  uint8_t* At(size_t at) { return B.data() + kBase + at; }
  void Resize(size_t size) { B.resize(kBase + size); }

private:
  static constexpr size_t kBase = 6;
  std::vector<uint8_t>& B;
  bool Motorola = false;
};

// The thumbnail (the second IFD and the picture it points to) shows the old
// pixels: it goes with its bytes. The segment ends before them where nothing
// the other IFDs use lies after; otherwise they become zeros.
void DropExifThumbnail(TExif& exif, size_t ifd0) {
  const size_t ifd1 = exif.Get(exif.Next(ifd0), 4);
  exif.Put(exif.Next(ifd0), 4, 0);
  std::vector<TExif::TRange> kept, thumbnail;
  exif.AddRanges(ifd0, kept);
  const size_t ifdExif = exif.SubIfd(ifd0, 0x8769);
  exif.AddRanges(ifdExif, kept);
  exif.AddRanges(exif.SubIfd(ifd0, 0x8825), kept);     // GPS
  exif.AddRanges(exif.SubIfd(ifdExif, 0xA005), kept);  // interoperability
  exif.AddRanges(ifd1, thumbnail);
  const size_t at = exif.SubIfd(ifd1, 0x0201), length = exif.SubIfd(ifd1, 0x0202);
  if (at && length && exif.In(at, length)) thumbnail.push_back({at, at + length});
  size_t keptEnd = 8, cut = exif.Size();
  for (const auto& r : kept) keptEnd = std::max(keptEnd, r.To);
  for (const auto& r : thumbnail) cut = std::min(cut, r.From);
  if (cut >= keptEnd) {
    exif.Resize(cut);
    return;
  }
  for (const auto& r : thumbnail) std::fill(exif.At(r.From), exif.At(r.To), uint8_t(0));
}

}  // namespace

// The EXIF of an edited picture: no thumbnail of the old pixels, the
// picture's new size, and shown as it stands once the user turned it.
void ReviseExif(std::vector<uint8_t>& data, bool samePicture, bool turned, int width, int height) {
  TExif exif(data);
  const size_t ifd0 = exif.FirstIfd();
  if (!exif.Entries(ifd0)) return;
  exif.SetDimensions(ifd0, uint32_t(width), uint32_t(height), 0x0100, 0x0101);
  exif.SetDimensions(exif.SubIfd(ifd0, 0x8769), uint32_t(width), uint32_t(height), 0xA002, 0xA003);
  if (turned) exif.SetShort(ifd0, 0x0112, 1);
  if (!samePicture) DropExifThumbnail(exif, ifd0);
}

namespace {

// An XMP property holding a number, as an attribute (name="12") or an
// element (<name>12</name>): its new value.
void SetXmpNumber(std::string& xmp, const std::string& name, uint32_t value) {
  for (size_t at = xmp.find(name); at != std::string::npos; at = xmp.find(name, at + 1)) {
    size_t from = at + name.size();
    if (from + 1 < xmp.size() && xmp.compare(from, 2, "=\"") == 0) from += 2;
    else if (from < xmp.size() && xmp[from] == '>' && at > 0 && xmp[at - 1] == '<') from += 1;
    else continue;
    size_t to = from;
    while (to < xmp.size() && xmp[to] >= '0' && xmp[to] <= '9') ++to;
    if (to > from) xmp.replace(from, to - from, std::to_string(value));
  }
}

}  // namespace

void ReviseXmp(std::vector<uint8_t>& data, bool turned, int width, int height) {
  std::string xmp(data.begin(), data.end());
  SetXmpNumber(xmp, "tiff:ImageWidth", uint32_t(width));
  SetXmpNumber(xmp, "tiff:ImageLength", uint32_t(height));
  SetXmpNumber(xmp, "exif:PixelXDimension", uint32_t(width));
  SetXmpNumber(xmp, "exif:PixelYDimension", uint32_t(height));
  if (turned) SetXmpNumber(xmp, "tiff:Orientation", 1);
  data.assign(xmp.begin(), xmp.end());
}

// Photoshop's resources without its thumbnails (0x0409, 0x040C) of the old
// pixels: "8BIM", the id, a name of even length, the size and the data,
// padded to even. Damaged resources are kept as they stand.
void DropPhotoshopThumbnails(std::vector<uint8_t>& data) {
  std::vector<uint8_t> kept(data.begin(), data.begin() + 14);
  size_t at = 14;
  while (at + 7 <= data.size() && std::memcmp(&data[at], "8BIM", 4) == 0) {
    const unsigned id = unsigned(data[at + 4]) << 8 | data[at + 5];
    const size_t sizeAt = at + 6 + ((size_t(data[at + 6]) + 2) & ~size_t(1));
    if (sizeAt + 4 > data.size()) break;
    const size_t size = size_t(data[sizeAt]) << 24 | size_t(data[sizeAt + 1]) << 16 | size_t(data[sizeAt + 2]) << 8 |
                        data[sizeAt + 3];
    const size_t end = sizeAt + 4 + size + (size & 1);
    if (end > data.size()) break;
    if (id != 0x0409 && id != 0x040C) kept.insert(kept.end(), data.begin() + long(at), data.begin() + long(end));
    at = end;
  }
  kept.insert(kept.end(), data.begin() + long(at), data.end());
  data = std::move(kept);
}

namespace {

// Where the scan that starts at at ends: its coded data runs to the next
// marker but a restart.
size_t ScanEnd(const std::vector<uint8_t>& b, size_t at) {
  at += 2 + (size_t(b[at + 2]) << 8 | b[at + 3]);
  while (at + 1 < b.size()) {
    const auto* p = static_cast<const uint8_t*>(std::memchr(b.data() + at, 0xFF, b.size() - at - 1));
    if (!p) return b.size();
    at = size_t(p - b.data());
    const uint8_t next = b[at + 1];
    if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7)) return at;
    at += next == 0xFF ? 1 : 2;
  }
  return b.size();
}

void AppendSegment(std::vector<uint8_t>& to, const TJpegCoding::TMarker& m) {
  const size_t n = m.Data.size() + 2;
  to.insert(to.end(), {0xFF, uint8_t(m.Code), uint8_t(n >> 8), uint8_t(n)});
  to.insert(to.end(), m.Data.begin(), m.Data.end());
}

}  // namespace

void PlaceMarkersAfterScans(std::vector<uint8_t>& out, const TPlan& plan) {
  if (std::none_of(plan.Markers.begin(), plan.Markers.end(), [](const auto& m) { return m.AfterScan > 0; })) return;
  // The encoder's own output: segments and scans, each whole.
  std::vector<uint8_t> placed(out.begin(), out.begin() + 2);
  size_t at = 2;
  int scans = 0;
  while (at + 4 <= out.size() && !(out[at] == 0xFF && out[at + 1] == 0xD9)) {
    const bool scan = out[at + 1] == 0xDA;
    const size_t end = scan ? ScanEnd(out, at) : at + 2 + (size_t(out[at + 2]) << 8 | out[at + 3]);
    placed.insert(placed.end(), out.begin() + long(at), out.begin() + long(std::min(end, out.size())));
    at = end;
    if (!scan) continue;
    ++scans;
    for (const auto& m : plan.Markers)
      if (m.AfterScan == scans) AppendSegment(placed, m);
  }
  // Those after scans this coding lacks, before its end.
  for (const auto& m : plan.Markers)
    if (m.AfterScan > scans) AppendSegment(placed, m);
  placed.insert(placed.end(), out.begin() + long(std::min(at, out.size())), out.end());
  out = std::move(placed);
}

}  // namespace plat::jpeg
