#pragma once
// Extension blocks ("!" label body) and the registries that pick the class
// for a block by its label or application identifier.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/GIFItems.h"

class TGIFExtension;

// A class reference: what the registries hold and ResolveClass answers.
struct TGIFExtensionClassInfo;
using TGIFExtensionClass = const TGIFExtensionClassInfo*;
struct TGIFExtensionClassInfo {
  const char* Name;
  TGIFExtension* (*Create)(TGIFSubImage* frame);
  // The class that is to read the block at the stream position (right after
  // the label); nullptr for none.
  TGIFExtensionClass (*ResolveClass)(TGIFExtensionClass self, plat::TStream& stream);
};

class TGIFExtension : public TGIFItem {
public:
  explicit TGIFExtension(TGIFSubImage* frame);
  ~TGIFExtension() override;
  int GetVersion() const override { return 2; }
  virtual uint8_t GetLabel() const = 0;
  void SaveToStream(plat::TStream& stream) override;    // "!" and the label
  void LoadFromStream(plat::TStream& stream) override;  // checks "!" and the label
  // Reads "!" and answers the label byte.
  uint8_t ReadIntroducer(plat::TStream& stream);

  static TGIFExtensionClass OwnClass(TGIFExtensionClass self, plat::TStream& stream);

  TGIFSubImage* Frame;
};

class TGIFGraphicControlExtension : public TGIFExtension {
public:
  explicit TGIFGraphicControlExtension(TGIFSubImage* frame);
  ~TGIFGraphicControlExtension() override;
  static const TGIFExtensionClassInfo Class;
  const char* ClassName() const override { return "TGIFGraphicControlExtension"; }
  uint8_t GetLabel() const override { return 0xF9; }
  void SaveToStream(plat::TStream& stream) override;
  void LoadFromStream(plat::TStream& stream) override;

  bool HasTransparency() const { return (Block[1] & 0x01) != 0; }
  void SetHasTransparency(bool value);
  bool UserInput() const { return (Block[1] & 0x02) != 0; }
  int DisposalMethod() const { return (Block[1] >> 2) & 7; }
  void SetDisposalMethod(int method);
  int FrameDelay() const { return GetLE16(&Block[2]); }
  void SetFrameDelay(int delay) { PutLE16(&Block[2], delay); }
  int TransparentIndex() const { return Block[4]; }
  void SetTransparentIndex(int index);
  plat::TColor TransparentRGB();
  void SetTransparentRGB(plat::TColor color);

  // Block size, packed byte, delay, transparent index, terminator.
  std::array<uint8_t, 6> Block{4, 0, 0, 0, 0, 0};
};

class TGIFTextExtension : public TGIFExtension {
public:
  explicit TGIFTextExtension(TGIFSubImage* frame) : TGIFExtension(frame) {}
  static const TGIFExtensionClassInfo Class;
  const char* ClassName() const override { return "TGIFTextExtension"; }
  uint8_t GetLabel() const override { return 0x01; }
  void SaveToStream(plat::TStream& stream) override;
  void LoadFromStream(plat::TStream& stream) override;

  plat::TStringList Lines;
  // Block size, grid left, top, width, height, cell width, height, colours.
  std::array<uint8_t, 13> Block{12};
};

class TGIFCommentExtension : public TGIFExtension {
public:
  explicit TGIFCommentExtension(TGIFSubImage* frame) : TGIFExtension(frame) {}
  static const TGIFExtensionClassInfo Class;
  const char* ClassName() const override { return "TGIFCommentExtension"; }
  uint8_t GetLabel() const override { return 0xFE; }
  void SaveToStream(plat::TStream& stream) override;
  void LoadFromStream(plat::TStream& stream) override;

  plat::TStringList Lines;
};

class TGIFApplicationExtension : public TGIFExtension {
public:
  explicit TGIFApplicationExtension(TGIFSubImage* frame) : TGIFExtension(frame) {}
  // Blocks that resolve to this class itself (a block size above 11) are read
  // as raw data by the unregistered kind, so nothing of them is lost.
  static const TGIFExtensionClassInfo Class;
  static TGIFExtensionClass ResolveApp(TGIFExtensionClass self, plat::TStream& stream);
  uint8_t GetLabel() const override { return 0xFF; }
  void SaveToStream(plat::TStream& stream) override;
  void LoadFromStream(plat::TStream& stream) override;
  // The data sub-blocks including the terminator.
  virtual void SaveData(plat::TStream& stream) = 0;
  virtual void LoadData(plat::TStream& stream) = 0;

  void SetIdentifier(const char* id11);
  std::string IdentifierText() const { return std::string(Identifier.begin(), Identifier.end()); }

  // 8 identifier bytes and 3 authentication bytes.
  std::array<uint8_t, 11> Identifier{};
};

// One raw data sub-block.
class TGIFBlock {
public:
  explicit TGIFBlock(int size) : Size(uint8_t(size)), Data(size_t(size), 0) {}
  void LoadFromStream(plat::TStream& stream);
  void SaveToStream(plat::TStream& stream) const;
  uint8_t Size;
  std::vector<uint8_t> Data;
};

class TGIFUnknownAppExtension : public TGIFApplicationExtension {
public:
  explicit TGIFUnknownAppExtension(TGIFSubImage* frame) : TGIFApplicationExtension(frame) {}
  static const TGIFExtensionClassInfo Class;
  const char* ClassName() const override { return "TGIFUnknownAppExtension"; }
  void SaveData(plat::TStream& stream) override;
  void LoadData(plat::TStream& stream) override;

  std::vector<std::unique_ptr<TGIFBlock>> Blocks;
};

class TGIFAppExtNSLoop : public TGIFApplicationExtension {
public:
  explicit TGIFAppExtNSLoop(TGIFSubImage* frame);
  static const TGIFExtensionClassInfo Class;
  const char* ClassName() const override { return "TGIFAppExtNSLoop"; }
  void SaveData(plat::TStream& stream) override;
  void LoadData(plat::TStream& stream) override;

  uint16_t LoopCount = 0;
  uint32_t BufferSize = 0;
};

class TExtensionList {
public:
  void AddExtension(uint8_t label, TGIFExtensionClass cls);
  TGIFExtensionClass FindExtension(uint8_t label) const;  // the latest registration wins

private:
  struct TRecord {
    TGIFExtensionClass Class;
    uint8_t Label;
  };
  std::vector<TRecord> Records;
};

class TAppExtensionList {
public:
  void AddAppExtension(const std::array<uint8_t, 11>& identifier, TGIFExtensionClass cls);
  TGIFExtensionClass FindAppExtension(const std::array<uint8_t, 11>& identifier) const;

private:
  struct TRecord {
    TGIFExtensionClass Class;
    std::array<uint8_t, 11> Identifier;
  };
  std::vector<TRecord> Records;
};

TExtensionList& ExtensionRegistry();
TAppExtensionList& AppExtensionRegistry();

// With the stream right after the "!" of a block: the class to read it, or
// nullptr. The stream position is left where it was.
TGIFExtensionClass ResolveExtensionClass(plat::TStream& stream);
