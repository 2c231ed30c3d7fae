/*
 * Reads and writes the extension blocks that come before a GIF frame (graphic control, plain text,
 * comment, application) and picks the class for each block from its bytes. Each class record holds
 * a name, a factory Make and a resolver. ResolveExtensionClass looks up the label in one registry,
 * then calls resolvers until one returns its own class; application blocks go on to a second
 * registry keyed by their 11-byte identifier. The stream is put back afterwards, so the created
 * object's LoadFromStream reads the introducer and label again. TGIFExtensionList::LoadFromStream
 * runs this for each block until an image separator or trailer, appending each extension and
 * recording where its block lies.
 */
#include "gif/GIFExtensions.h"

#include <cstring>

namespace {

// Every extension block opens with this byte; SaveToStream writes it before the label, and
// ReadIntroducer raises on any other first byte.
constexpr uint8_t kExtensionIntroducer = 0x21;  // '!'

// The factory kept in each class record; the caller owns the new object, and the list loader
// either appends it or deletes it if loading throws.
template <class T>
TGIFExtension* Make(TGIFSubImage* frame) {
  return new T(frame);
}

// Copies exactly 11 bytes, so id11 must point at least that far; an 11-character literal such as
// "NETSCAPE2.0" fits, its terminator left out.
std::array<uint8_t, 11> IdentifierOf(const char* id11) {
  std::array<uint8_t, 11> id{};
  std::memcpy(id.data(), id11, 11);
  return id;
}

}  // namespace

// OwnClass returns the class it was given, so resolution stops at the graphic control, text and
// comment classes.
const TGIFExtensionClassInfo TGIFGraphicControlExtension::Class{
    "TGIFGraphicControlExtension", &Make<TGIFGraphicControlExtension>, &TGIFExtension::OwnClass};
const TGIFExtensionClassInfo TGIFTextExtension::Class{"TGIFTextExtension", &Make<TGIFTextExtension>,
                                                      &TGIFExtension::OwnClass};
const TGIFExtensionClassInfo TGIFCommentExtension::Class{"TGIFCommentExtension", &Make<TGIFCommentExtension>,
                                                         &TGIFExtension::OwnClass};
// Resolution can stop at the generic application class when the size byte is neither 10 nor 11;
// its factory then builds an unknown-application object that keeps the raw sub-blocks.
const TGIFExtensionClassInfo TGIFApplicationExtension::Class{
    "TGIFApplicationExtension", &Make<TGIFUnknownAppExtension>, &TGIFApplicationExtension::ResolveApp};
const TGIFExtensionClassInfo TGIFUnknownAppExtension::Class{
    "TGIFUnknownAppExtension", &Make<TGIFUnknownAppExtension>, &TGIFApplicationExtension::ResolveApp};
const TGIFExtensionClassInfo TGIFAppExtNSLoop::Class{"TGIFAppExtNSLoop", &Make<TGIFAppExtNSLoop>,
                                                     &TGIFApplicationExtension::ResolveApp};

// --- base -------------------------------------------------------------------

TGIFExtension::TGIFExtension(TGIFSubImage* frame) : TGIFItem(frame ? frame->Image : nullptr), Frame(frame) {}

// Taking itself out of the frame's list means deleting an extension directly leaves no dangling
// pointer there.
TGIFExtension::~TGIFExtension() {
  if (Frame) Frame->ExtensionList.RemoveItem(this);
}

// Writes only the introducer and label; each derived SaveToStream calls this first and then
// appends its own body.
void TGIFExtension::SaveToStream(plat::TStream& stream) {
  uint8_t head[2] = {kExtensionIntroducer, GetLabel()};
  stream.WriteBuffer(head, 2);
}

uint8_t TGIFExtension::ReadIntroducer(plat::TStream& stream) {
  uint8_t head[2];
  ReadExact(stream, head, 2);
  if (head[0] != kExtensionIntroducer) RaiseGIFError("Invalid extension introducer");
  return head[1];
}

// The class was picked from this same label, so a mismatch means Create built a class that does
// not belong to the label.
void TGIFExtension::LoadFromStream(plat::TStream& stream) {
  if (ReadIntroducer(stream) != GetLabel())
    RaiseGIFError("Internal error: Extension Instance does not match Extension Label");
}

TGIFExtensionClass TGIFExtension::OwnClass(TGIFExtensionClass self, plat::TStream&) { return self; }

// --- graphic control --------------------------------------------------------

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* frame) : TGIFExtension(frame) {
  // Only the first control block created for a frame claims it here; the list loader assigns later
  // ones itself.
  if (Frame && !Frame->GraphicControl) Frame->GraphicControl = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  // Transparency is cleared only by the frame's current control, so deleting a second control
  // leaves the frame's state alone.
  if (Frame && Frame->GraphicControl == this) {
    if (HasTransparency()) Frame->Transparent = false;
    Frame->GraphicControl = nullptr;
  }
}

// Bit 0 of the packed byte Block[1] is the transparency flag, and Frame->Transparent is kept in
// step with it.
void TGIFGraphicControlExtension::SetHasTransparency(bool value) {
  if (Frame) Frame->Transparent = value;
  if (value)
    Block[1] |= 0x01;
  else
    Block[1] &= uint8_t(~0x01);
}

void TGIFGraphicControlExtension::SetDisposalMethod(int method) {
  // The disposal method sits in bits 2 to 4 and 0xE3 keeps the other bits. For example, method 2
  // gives 8, so 0x01 becomes 0x09. Only the low three bits of method are kept.
  Block[1] = uint8_t((Block[1] & 0xE3) | ((method * 4) & 0x1C));
}

void TGIFGraphicControlExtension::SetTransparentIndex(int index) {
  // An index past a non-empty map warns and falls back to 0. An empty map, or no frame, accepts
  // any index.
  if (Frame) {
    TGIFColorMap& map = Frame->ActiveColorMap();
    if (map.Count() > 0 && index >= map.Count()) {
      Warning(1, "Invalid color index");
      index = 0;
    }
  }
  Block[4] = uint8_t(index);
}

plat::TColor TGIFGraphicControlExtension::TransparentRGB() {
  if (!Frame) RaiseGIFError("Color table is empty");
  return Frame->ActiveColorMap().ColorAt(TransparentIndex());
}

void TGIFGraphicControlExtension::SetTransparentRGB(plat::TColor color) {
  if (!Frame) RaiseGIFError("Color table is empty");
  Block[4] = uint8_t(Frame->ActiveColorMap().AddUniqueColor(color));
}

void TGIFGraphicControlExtension::SaveToStream(plat::TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  stream.WriteBuffer(Block.data(), int64_t(Block.size()));
}

void TGIFGraphicControlExtension::LoadFromStream(plat::TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  // A short read only warns and leaves the rest of Block as it was. Transparency reaches the frame
  // only when this block is its current control, which the list loader sets before loading.
  if (stream.Read(Block.data(), int64_t(Block.size())) < int64_t(Block.size()))
    Warning(1, "Premature end of data");
  else if (HasTransparency() && Frame && Frame->GraphicControl == this)
    Frame->Transparent = true;
}

// --- text and comment -------------------------------------------------------

void TGIFTextExtension::SaveToStream(plat::TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  stream.WriteBuffer(Block.data(), int64_t(Block.size()));
  WriteTextBlocks(stream, Lines);
}

void TGIFTextExtension::LoadFromStream(plat::TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  // Unlike the control block, a short header here raises instead of warning.
  ReadExact(stream, Block.data(), int64_t(Block.size()));
  ReadTextBlocks(stream, Lines);
}

void TGIFCommentExtension::SaveToStream(plat::TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  WriteTextBlocks(stream, Lines);
}

void TGIFCommentExtension::LoadFromStream(plat::TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  ReadTextBlocks(stream, Lines);
}

// --- application blocks -----------------------------------------------------

void TGIFApplicationExtension::SetIdentifier(const char* id11) { Identifier = IdentifierOf(id11); }

void TGIFApplicationExtension::SaveToStream(plat::TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  // The fixed size byte 11 comes before the identifier, then SaveData writes the sub-blocks and
  // their terminator.
  WriteStreamByte(stream, 11);
  stream.WriteBuffer(Identifier.data(), int64_t(Identifier.size()));
  SaveData(stream);
}

void TGIFApplicationExtension::LoadFromStream(plat::TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  int size = ReadStreamByte(stream);
  // Sizes 10 and 11 are accepted and larger ones have their extra bytes skipped. With size 10,
  // ReadExact still takes 11 bytes, so the seek below returns the eleventh to the data.
  if (size < 10) RaiseGIFError("Unsupported Application Extension block size");
  ReadExact(stream, Identifier.data(), int64_t(Identifier.size()));
  if (size > 11)
    SkipBytes(stream, size - 11);
  else if (size == 10)
    stream.Seek(-1, plat::soCurrent);  // the eleventh byte belongs to the data
  LoadData(stream);
}

// The stream stands just after the label. Size 10 always maps to the unknown class. Any other size
// except 11, or a short identifier, rewinds and returns self, which ends the caller's loop.
// Identifiers that are not registered also fall back to the unknown class.
TGIFExtensionClass TGIFApplicationExtension::ResolveApp(TGIFExtensionClass self, plat::TStream& stream) {
  int64_t start = stream.Position();
  uint8_t size = 0;
  if (stream.Read(&size, 1) != 1) return nullptr;
  if (size == 10) {
    uint8_t skip[10];
    if (stream.Read(skip, 10) < 10) return nullptr;
    return &TGIFUnknownAppExtension::Class;
  }
  std::array<uint8_t, 11> id{};
  if (size != 11 || stream.Read(id.data(), 11) < 11) {
    stream.SetPosition(start);
    return self;
  }
  TGIFExtensionClass cls = AppExtensionRegistry().FindAppExtension(id);
  return cls ? cls : &TGIFUnknownAppExtension::Class;
}

// The size byte has already been read by LoadData, which created the block with that size.
void TGIFBlock::LoadFromStream(plat::TStream& stream) { ReadExact(stream, Data.data(), Size); }

void TGIFBlock::SaveToStream(plat::TStream& stream) const {
  WriteStreamByte(stream, Size);
  stream.WriteBuffer(Data.data(), Size);
}

void TGIFUnknownAppExtension::SaveData(plat::TStream& stream) {
  // Each block writes its own size byte, and a zero byte ends the list.
  for (const auto& block : Blocks) block->SaveToStream(stream);
  WriteStreamByte(stream, 0);
}

void TGIFUnknownAppExtension::LoadData(plat::TStream& stream) {
  Blocks.clear();
  uint8_t size = 0;
  // Loading stops at a zero size byte or at the end of the stream; each nonzero size becomes one
  // block.
  while (stream.Read(&size, 1) == 1 && size != 0) {
    auto block = std::make_unique<TGIFBlock>(size);
    block->LoadFromStream(stream);
    Blocks.push_back(std::move(block));
  }
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* frame) : TGIFApplicationExtension(frame) {
  SetIdentifier("NETSCAPE2.0");
}

void TGIFAppExtNSLoop::SaveData(plat::TStream& stream) {
  // Sub-block 1 carries the loop count as 16-bit little-endian: LoopCount 0x0102 gives bytes 3, 1,
  // 2, 1. Sub-block 2, the 32-bit buffer size, is written only when it is nonzero.
  uint8_t loop[4] = {3, 1, uint8_t(LoopCount), uint8_t(LoopCount >> 8)};
  stream.WriteBuffer(loop, 4);
  if (BufferSize != 0) {
    uint8_t buf[6] = {5, 2, uint8_t(BufferSize), uint8_t(BufferSize >> 8), uint8_t(BufferSize >> 16),
                      uint8_t(BufferSize >> 24)};
    stream.WriteBuffer(buf, 6);
  }
  WriteStreamByte(stream, 0);
}

void TGIFAppExtNSLoop::LoadData(plat::TStream& stream) {
  uint8_t size = 0, id = 0;
  while (stream.Read(&size, 1) == 1 && size != 0) {
    if (stream.Read(&id, 1) != 1) break;
    // rest counts the bytes still unread in the sub-block and is skipped at the end. For example,
    // size 5 with id 1 reads two bytes and skips two. An unknown id skips size minus 1.
    int rest = size - 1;
    switch (id & 7) {
      case 1: {
        // A size too small for its field raises instead of reading into the next sub-block.
        if (size < 3) RaiseGIFError("Invalid GIF data");
        uint8_t b[2];
        ReadExact(stream, b, 2);
        LoopCount = uint16_t(b[0] | (b[1] << 8));
        rest = size - 3;
        break;
      }
      case 2: {
        if (size < 5) RaiseGIFError("Invalid GIF data");
        uint8_t b[4];
        ReadExact(stream, b, 4);
        BufferSize = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        rest = size - 5;
        break;
      }
      default:
        break;
    }
    SkipBytes(stream, rest);
  }
}

// --- registries -------------------------------------------------------------

void TExtensionList::AddExtension(uint8_t label, TGIFExtensionClass cls) { Records.push_back({cls, label}); }

TGIFExtensionClass TExtensionList::FindExtension(uint8_t label) const {
  // The search runs from the end, so a label registered later overrides an earlier one.
  for (auto it = Records.rbegin(); it != Records.rend(); ++it)
    if (it->Label == label) return it->Class;
  return nullptr;
}

void TAppExtensionList::AddAppExtension(const std::array<uint8_t, 11>& identifier, TGIFExtensionClass cls) {
  Records.push_back({cls, identifier});
}

TGIFExtensionClass TAppExtensionList::FindAppExtension(const std::array<uint8_t, 11>& identifier) const {
  for (auto it = Records.rbegin(); it != Records.rend(); ++it)
    if (it->Identifier == identifier) return it->Class;
  return nullptr;
}

TExtensionList& ExtensionRegistry() {
  // The registry is built once, on first use, as a function-local static.
  static TExtensionList registry = [] {
    TExtensionList r;
    r.AddExtension(0x01, &TGIFTextExtension::Class);
    r.AddExtension(0xF9, &TGIFGraphicControlExtension::Class);
    r.AddExtension(0xFE, &TGIFCommentExtension::Class);
    r.AddExtension(0xFF, &TGIFApplicationExtension::Class);
    return r;
  }();
  return registry;
}

TAppExtensionList& AppExtensionRegistry() {
  static TAppExtensionList registry = [] {
    TAppExtensionList r;
    // Both identifiers map to the loop class, so either one is read and written through
    // TGIFAppExtNSLoop.
    r.AddAppExtension(IdentifierOf("NETSCAPE2.0"), &TGIFAppExtNSLoop::Class);
    r.AddAppExtension(IdentifierOf("ANIMEXTS1.0"), &TGIFAppExtNSLoop::Class);
    return r;
  }();
  return registry;
}

// Called with the stream just after the introducer. Resolution ends when a resolver returns its
// own class or null, and the position goes back to the label either way.
TGIFExtensionClass ResolveExtensionClass(plat::TStream& stream) {
  int64_t start = stream.Position();
  uint8_t label = 0;
  if (stream.Read(&label, 1) != 1) return nullptr;
  TGIFExtensionClass cls = ExtensionRegistry().FindExtension(label);
  while (cls) {
    TGIFExtensionClass next = cls->ResolveClass(cls, stream);
    if (next == cls) break;
    cls = next;
  }
  stream.SetPosition(start);
  return cls;
}

// --- a frame's extension list -----------------------------------------------

TGIFExtension* TGIFExtensionList::ExtensionAt(int index) const { return static_cast<TGIFExtension*>(ItemAt(index)); }

void TGIFExtensionList::NoteBlock(TGIFSubImage* frame, const TGIFExtension* ext, int64_t start, int64_t end) {
  if (!frame) return;
  TGIFBlockKind kind = bkOther;
  // TGIFAppExtNSLoop derives from TGIFApplicationExtension, so it has to be tested first or loop
  // blocks would be recorded as plain application blocks.
  if (dynamic_cast<const TGIFGraphicControlExtension*>(ext)) kind = bkControl;
  else if (dynamic_cast<const TGIFCommentExtension*>(ext)) kind = bkComment;
  else if (dynamic_cast<const TGIFTextExtension*>(ext)) kind = bkText;
  else if (dynamic_cast<const TGIFAppExtNSLoop*>(ext)) kind = bkLoop;
  else if (dynamic_cast<const TGIFApplicationExtension*>(ext)) kind = bkApplication;
  frame->Record.Blocks.push_back({start, uint32_t(end - start), kind});
}

// Reads blocks until ',' or ';' and leaves the stream on that byte for the caller. A stream that
// ends first just returns.
void TGIFExtensionList::LoadFromStream(plat::TStream& stream, TGIFSubImage* frame) {
  uint8_t b = 0;
  // Zero bytes between a frame's blocks are stepped over, as other readers
  // do: a control block before them is still the image's.
  auto next = [&] {
    while (stream.Read(&b, 1) == 1)
      if (b != 0) return true;
    return false;
  };
  if (!next()) return;
  while (b != ',' && b != ';') {
    if (b != kExtensionIntroducer) {
      // After the break, the seek at the end also puts this byte back.
      Warning(1, "Invalid extension introducer");
      break;
    }
    TGIFExtensionClass cls = ResolveExtensionClass(stream);
    if (!cls) RaiseGIFError("Unknown extension type");
    // Step back onto the introducer, because ReadIntroducer in LoadFromStream reads it again.
    stream.Seek(-1, plat::soCurrent);
    const int64_t start = stream.Position();
    TGIFExtension* ext = cls->Create(frame);
    // The control block read last is the image's, as readers take it ...
    auto* control = dynamic_cast<TGIFGraphicControlExtension*>(ext);
    TGIFGraphicControlExtension* before = frame ? frame->GraphicControl : nullptr;
    // The new control is made current before it loads, so its LoadFromStream sees itself as the
    // frame's control and sets Transparent from its own flag.
    if (control && frame) frame->GraphicControl = control, frame->Transparent = false;
    try {
      ext->LoadFromStream(stream);
    } catch (...) {
      delete ext;
      // On failure the previous control is restored, since the deleted object must not stay linked
      // to the frame.
      if (control && frame) frame->GraphicControl = before;
      throw;
    }
    Append(ext);
    NoteBlock(frame, ext, start, stream.Position());
    // ... unless a plain-text block takes it.
    if (frame && dynamic_cast<TGIFTextExtension*>(ext) && ItemCount() >= 2 &&
        ExtensionAt(ItemCount() - 2) == frame->GraphicControl)
      frame->GraphicControl = nullptr, frame->Transparent = false;
    if (!next()) return;
  }
  // Puts back the separator or trailer byte that ended the loop.
  stream.Seek(-1, plat::soCurrent);
}
