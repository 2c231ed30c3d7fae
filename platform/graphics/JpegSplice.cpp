// An edited sequential JPEG's scan written again from its own bits: the
// writer's entropy coder is replaced by one that copies the Huffman codes
// of every MCU the edits did not reach, with the file's own tables, and
// codes only the edited MCUs, and the first one after each run of them
// (whose DC difference changed), from their coefficients. So a save
// neither decodes nor codes the blocks it keeps. What it cannot copy (the
// data ends early, a code the tables lack) makes the save code the blocks.
#include <cstring>

#include <jerror.h>

#include "platform/graphics/JpegLib.h"
#include "platform/system/Exceptions.h"

// The writer's entropy coder interface.
#include <jpegint.h>

namespace plat::jpeg {

namespace {

// Natural position of each coefficient in zigzag order.
constexpr uint8_t kZigzag[DCTSIZE2] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                       12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                       35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                       58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

uint64_t LoadBig(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

int BitSize(int v) { return v ? 32 - __builtin_clz(unsigned(v < 0 ? -v : v)) : 0; }

TScanSplice& SpliceOf(j_compress_ptr c) { return *static_cast<TWriterClients*>(c->client_data)->Splice; }

}  // namespace

TMcuShape ShapeOf(const jpeg_decompress_struct& d) {
  TMcuShape s;
  if (d.comps_in_scan == 1) {
    const jpeg_component_info& c = *d.cur_comp_info[0];
    s.Blocks = 1;
    s.Block[0] = {c.component_index, 0, 0};
    s.Across = c.width_in_blocks;
    s.Down = c.height_in_blocks;
    return s;
  }
  for (int k = 0; k < d.comps_in_scan; ++k) {
    const jpeg_component_info& c = *d.cur_comp_info[k];
    for (int y = 0; y < c.v_samp_factor; ++y)
      for (int x = 0; x < c.h_samp_factor && s.Blocks < D_MAX_BLOCKS_IN_MCU; ++x) s.Block[s.Blocks++] = {c.component_index, x, y};
  }
  s.Across = JDIMENSION((d.image_width + d.max_h_samp_factor * DCTSIZE - 1) / (d.max_h_samp_factor * DCTSIZE));
  s.Down = JDIMENSION((d.image_height + d.max_v_samp_factor * DCTSIZE - 1) / (d.max_v_samp_factor * DCTSIZE));
  return s;
}

bool THuffCodes::Make(const JHUFF_TBL* t) {
  if (!t) return false;
  std::memset(Look, 0, sizeof Look);
  std::memset(Skip, 0, sizeof Skip);
  std::memset(Length, 0, sizeof Length);
  int code = 0, k = 0;
  for (int len = 1; len <= 16; ++len) {
    First[len] = code;
    Index[len] = k;
    for (int i = 0; i < t->bits[len]; ++i, ++k, ++code) {
      if (k >= 256) return false;
      const uint8_t symbol = t->huffval[k];
      Values[k] = symbol;
      Code[symbol] = uint16_t(code);
      Length[symbol] = uint8_t(len);
      if (len <= kLook)
        for (int fill = 0; fill < 1 << (kLook - len); ++fill)
          Look[(code << (kLook - len)) | fill] = uint16_t(len << 8 | symbol);
    }
    Last[len] = code - 1;  // below First when none
    if (code > (1 << len)) return false;
    code <<= 1;
  }
  for (unsigned at = 0; at < 1u << kSkip; ++at) {
    int used = 0, passed = 0, end = 0;
    while (used < kSkip) {
      const int left = kSkip - used;
      const unsigned bits = at & ((1u << left) - 1);
      // Bits past the window read as zeros: a code that fits does not reach them.
      const unsigned look = Look[left >= kLook ? bits >> (left - kLook) : bits << (kLook - left)];
      const int len = int(look >> 8), symbol = int(look & 0xFF), size = symbol & 15;
      if (!look || len + size > left) break;
      if (size == 0 && symbol != 0x00 && symbol != 0xF0) break;
      const int step = symbol == 0x00 ? 0 : symbol == 0xF0 ? 16 : (symbol >> 4) + 1;
      if (passed + step > 63) break;
      used += len + size;
      passed += step;
      if (symbol == 0x00) {
        end = 1;
        break;
      }
    }
    Skip[at] = uint16_t(used ? used | passed << 5 | end << 11 : 0);
  }
  return true;
}

TScanSplice::TScanSplice(const uint8_t* data, size_t size, size_t scanStart, const jpeg_decompress_struct& d,
                         const TRect& edited)
    : FEdited(edited), FInterval(d.restart_interval) {
  FShape = ShapeOf(d);
  for (int k = 0; k < d.comps_in_scan; ++k) {
    const jpeg_component_info& c = *d.cur_comp_info[k];
    if (!FDc[c.component_index].Make(d.dc_huff_tbl_ptrs[c.dc_tbl_no]) ||
        !FAc[c.component_index].Make(d.ac_huff_tbl_ptrs[c.ac_tbl_no]))
      return;
  }
  // The scan's bits without the stuffed zero bytes; restart markers noted.
  FPlain.reserve(size - scanStart + 512);
  for (size_t i = scanStart; i < size; ++i) {
    if (data[i] != 0xFF) {
      // On to the next 0xFF in one copy.
      const void* ff = std::memchr(data + i, 0xFF, size - i);
      const size_t to = ff ? size_t(static_cast<const uint8_t*>(ff) - data) : size;
      FPlain.insert(FPlain.end(), data + i, data + to);
      i = to - 1;
      continue;
    }
    if (i + 1 == size) break;
    const uint8_t next = data[i + 1];
    if (next == 0x00) {
      FPlain.push_back(0xFF);
      ++i;
    } else if (next >= 0xD0 && next <= 0xD7) {
      FRestarts.push_back(uint64_t(FPlain.size()) * 8);
      ++i;
    } else if (next == 0xFF) {
      continue;  // fill bytes before a marker
    } else {
      break;  // the next marker ends the scan
    }
  }
  FEnd = uint64_t(FPlain.size()) * 8;
  // The reader looks ahead, and reads a block past a damaged end before it stops.
  FPlain.insert(FPlain.end(), 512, 0);
  FReady = true;
}

namespace {

// The scan's bits, most significant first, at least 33 of them in hand
// after Fill().
struct TBitReader {
  const uint8_t* Base;
  const uint8_t* P;
  uint64_t Acc;
  int N;
  TBitReader(const uint8_t* base, uint64_t at) : Base(base), P(base + (at >> 3) + 8) {
    Acc = LoadBig(base + (at >> 3)) << (at & 7);
    N = 64 - int(at & 7);
  }
  uint64_t At() const { return uint64_t(P - Base) * 8 - uint64_t(N); }
  void Fill() {
    if (N > 32) return;
    uint32_t w;
    std::memcpy(&w, P, 4);
    Acc |= uint64_t(__builtin_bswap32(w)) << (32 - N);
    P += 4;
    N += 32;
  }
  int Take(int n) {
    Fill();
    const int v = n ? int(Acc >> (64 - n)) : 0;
    Acc <<= n;
    N -= n;
    return v;
  }
  int Symbol(const THuffCodes& t) {
    Fill();
    if (const unsigned look = t.Look[Acc >> (64 - THuffCodes::kLook)]) {
      Acc <<= look >> 8;
      N -= int(look >> 8);
      return int(look & 0xFF);
    }
    const unsigned bits = unsigned(Acc >> 48);
    for (int len = THuffCodes::kLook + 1; len <= 16; ++len) {
      const int code = int(bits >> (16 - len));
      if (code <= t.Last[len] && code >= t.First[len]) {
        Acc <<= len;
        N -= len;
        return t.Values[t.Index[len] + code - t.First[len]];
      }
    }
    return -1;
  }
};

int Extend(int v, int s) { return s && v < 1 << (s - 1) ? v - (1 << s) + 1 : v; }

}  // namespace

// The file's next MCU read: its blocks into mcu when given, else skipped.
bool TScanSplice::ReadMcu(JCOEF (*mcu)[DCTSIZE2]) {
  TBitReader r(FPlain.data(), FAt);
  for (int k = 0; k < FShape.Blocks; ++k) {
    if (r.At() > FEnd) return false;  // never far past the data
    const int c = FShape.Block[k].Component;
    int s = r.Symbol(FDc[c]);
    if (s < 0 || s > 15) return false;
    FFilePred[c] += Extend(r.Take(s), s);
    if (mcu) {
      std::memset(mcu[k], 0, sizeof mcu[k]);
      mcu[k][0] = JCOEF(FFilePred[c]);
    }
    const THuffCodes& ac = FAc[c];
    if (!mcu) {
      // Codes and values passed a table look-up at a time.
      for (int z = 1; z < DCTSIZE2;) {
        r.Fill();
        // Not past the block's end: what follows it is the next block's.
        const unsigned e = ac.Skip[r.Acc >> (64 - THuffCodes::kSkip)];
        if (e && z + int(e >> 5 & 63) <= (e >> 11 ? DCTSIZE2 - 1 : DCTSIZE2)) {
          r.Acc <<= e & 31;
          r.N -= int(e & 31);
          if (e >> 11) break;
          z += int(e >> 5 & 63);
          continue;
        }
        const int rs = r.Symbol(ac);
        if (rs < 0) return false;
        s = rs & 15;
        if (s == 0) {
          if (rs != 0xF0) break;
          z += 16;
          continue;
        }
        z += (rs >> 4) + 1;
        r.Take(s);
      }
      continue;
    }
    for (int z = 1; z < DCTSIZE2;) {
      const int rs = r.Symbol(ac);
      if (rs < 0) return false;
      s = rs & 15;
      if (s == 0) {
        if (rs != 0xF0) break;
        z += 16;
        continue;
      }
      z += rs >> 4;
      const int v = Extend(r.Take(s), s);
      if (z >= DCTSIZE2) return false;
      if (mcu) mcu[k][kZigzag[z]] = JCOEF(v);
      ++z;
    }
  }
  FAt = r.At();
  return FAt <= FEnd;
}

void TScanSplice::Put(j_compress_ptr c, uint32_t bits, int n) {
  FAcc = FAcc << n | bits;
  FCount += n;
  if (FCount < 8) return;
  jpeg_destination_mgr& dest = *c->dest;
  if (FCount >= 32 && dest.free_in_buffer >= 8) {
    // Four bytes at once unless one of them needs a stuffed zero.
    const uint32_t word = uint32_t(FAcc >> (FCount - 32));
    if ((((word & 0x7F7F7F7Fu) + 0x01010101u) & 0x80808080u & word) == 0) {
      const uint32_t big = __builtin_bswap32(word);
      std::memcpy(dest.next_output_byte, &big, 4);
      dest.next_output_byte += 4;
      dest.free_in_buffer -= 4;
      FCount -= 32;
    }
  }
  while (FCount >= 8) {
    const uint8_t byte = uint8_t(FAcc >> (FCount - 8));
    FCount -= 8;
    Emit(c, byte);
    if (byte == 0xFF) Emit(c, 0x00);
  }
  FAcc &= (uint64_t(1) << FCount) - 1;
}

void TScanSplice::Emit(j_compress_ptr c, uint8_t byte) {
  jpeg_destination_mgr& dest = *c->dest;
  *dest.next_output_byte++ = byte;
  if (--dest.free_in_buffer == 0 && !(*dest.empty_output_buffer)(c)) ERREXIT(c, JERR_CANT_SUSPEND);
}

void TScanSplice::Pad(j_compress_ptr c) {
  if (FCount) Put(c, (1u << (8 - FCount)) - 1, 8 - FCount);
}

void TScanSplice::Flush(j_compress_ptr c) {
  Copy(c, FSpanFrom, FSpanTo);
  FSpanFrom = FSpanTo = 0;
}

// The bits of the file from..to, copied.
void TScanSplice::Copy(j_compress_ptr c, uint64_t from, uint64_t to) {
  for (; from + 32 <= to; from += 32) Put(c, uint32_t(LoadBig(FPlain.data() + (from >> 3)) << (from & 7) >> 32), 32);
  if (from < to) {
    const int n = int(to - from);
    Put(c, uint32_t(LoadBig(FPlain.data() + (from >> 3)) << (from & 7) >> (64 - n)), n);
  }
}

void TScanSplice::Code(j_compress_ptr cinfo, const JCOEF* b, int component) {
  const THuffCodes& dc = FDc[component];
  const THuffCodes& ac = FAc[component];
  const auto code = [&](const THuffCodes& t, int symbol) {
    if (!t.Length[symbol]) ERREXIT(cinfo, JERR_NO_HUFF_TABLE);
    Put(cinfo, t.Code[symbol], t.Length[symbol]);
  };
  const auto value = [&](int v, int s) {
    if (s) Put(cinfo, uint32_t(v < 0 ? v - 1 : v) & ((1u << s) - 1), s);
  };
  const int diff = b[0] - FOutPred[component];
  FOutPred[component] = b[0];
  const int s = BitSize(diff);
  if (s > 11) ERREXIT(cinfo, JERR_BAD_DCT_COEF);
  code(dc, s);
  value(diff, s);
  int run = 0;
  for (int z = 1; z < DCTSIZE2; ++z) {
    const int v = b[kZigzag[z]];
    if (v == 0) {
      ++run;
      continue;
    }
    for (; run > 15; run -= 16) code(ac, 0xF0);
    const int size = BitSize(v);
    if (size > 10) ERREXIT(cinfo, JERR_BAD_DCT_COEF);
    code(ac, run << 4 | size);
    value(v, size);
    run = 0;
  }
  if (run) code(ac, 0x00);
}

struct TScanSplice::THooks {
  static void StartPass(j_compress_ptr c, boolean gather) {
    TScanSplice& s = SpliceOf(c);
    s.FStartPass(c, gather);
    c->entropy->encode_mcu = EncodeMcu;
    c->entropy->finish_pass = FinishPass;
  }

  static boolean EncodeMcu(j_compress_ptr c, JBLOCKROW* blocks) {
    TScanSplice& s = SpliceOf(c);
    const JDIMENSION m = s.FMcu++;
    if (s.FInterval && m && m % s.FInterval == 0) {
      // A restart: both sides start again from a byte and DC 0.
      s.Flush(c);
      s.Pad(c);
      s.Emit(c, 0xFF);
      s.Emit(c, uint8_t(0xD0 + (m / s.FInterval - 1) % 8));
      const size_t n = m / s.FInterval - 1;
      if (n >= s.FRestarts.size()) ERREXIT(c, JERR_BAD_DCT_COEF);
      s.FAt = s.FRestarts[n];
      std::memset(s.FFilePred, 0, sizeof s.FFilePred);
      std::memset(s.FOutPred, 0, sizeof s.FOutPred);
    }
    const JDIMENSION x = m % s.FShape.Across, y = m / s.FShape.Across;
    const bool edited = int(x) >= s.FEdited.Left && int(x) < s.FEdited.Right && int(y) >= s.FEdited.Top &&
                        int(y) < s.FEdited.Bottom;
    const uint64_t from = s.FAt;
    const bool same = std::memcmp(s.FFilePred, s.FOutPred, sizeof s.FFilePred) == 0;
    JCOEF mcu[D_MAX_BLOCKS_IN_MCU][DCTSIZE2];
    if (!s.ReadMcu(!edited && !same ? mcu : nullptr)) ERREXIT(c, JERR_BAD_DCT_COEF);
    if (same && !edited) {
      // Copied with the run of MCUs it ends.
      if (s.FSpanTo != from) s.Flush(c), s.FSpanFrom = from;
      s.FSpanTo = s.FAt;
      std::memcpy(s.FOutPred, s.FFilePred, sizeof s.FOutPred);
      return TRUE;
    }
    s.Flush(c);
    for (int k = 0; k < s.FShape.Blocks; ++k)
      s.Code(c, edited ? *blocks[k] : mcu[k], s.FShape.Block[k].Component);
    return TRUE;
  }

  static void FinishPass(j_compress_ptr c) {
    TScanSplice& s = SpliceOf(c);
    s.Flush(c);
    s.Pad(c);
  }
};

void TScanSplice::Prepare(jpeg_compress_struct& c, const jpeg_decompress_struct& d) const {
  c.optimize_coding = FALSE;
  for (int t = 0; t < NUM_HUFF_TBLS; ++t) {
    if (const JHUFF_TBL* from = d.dc_huff_tbl_ptrs[t]) {
      if (!c.dc_huff_tbl_ptrs[t]) c.dc_huff_tbl_ptrs[t] = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&c));
      std::memcpy(c.dc_huff_tbl_ptrs[t]->bits, from->bits, sizeof from->bits);
      std::memcpy(c.dc_huff_tbl_ptrs[t]->huffval, from->huffval, sizeof from->huffval);
      c.dc_huff_tbl_ptrs[t]->sent_table = FALSE;
    }
    if (const JHUFF_TBL* from = d.ac_huff_tbl_ptrs[t]) {
      if (!c.ac_huff_tbl_ptrs[t]) c.ac_huff_tbl_ptrs[t] = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&c));
      std::memcpy(c.ac_huff_tbl_ptrs[t]->bits, from->bits, sizeof from->bits);
      std::memcpy(c.ac_huff_tbl_ptrs[t]->huffval, from->huffval, sizeof from->huffval);
      c.ac_huff_tbl_ptrs[t]->sent_table = FALSE;
    }
  }
  for (int i = 0; i < c.num_components && i < d.num_components; ++i) {
    c.comp_info[i].dc_tbl_no = d.comp_info[i].dc_tbl_no;
    c.comp_info[i].ac_tbl_no = d.comp_info[i].ac_tbl_no;
  }
  c.restart_interval = d.restart_interval;
}

void TScanSplice::Attach(jpeg_compress_struct& c, TWriterClients& clients) {
  clients.Splice = this;
  c.client_data = &clients;
  FStartPass = c.entropy->start_pass;
  c.entropy->start_pass = THooks::StartPass;
}

}  // namespace plat::jpeg
