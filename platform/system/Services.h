#pragma once
// Desktop services the core needs, behind interfaces: message boxes, the
// clipboard, the UI thread's event loop and facts about the display. The GUI
// installs its implementations at start, before any worker thread runs; until
// then (and in tests) headless defaults answer.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {

class TBitmap;
class TDisplayService;  // platform/graphics/Display.h

enum TMsgKind { mkWarning, mkError, mkInformation, mkConfirmation, mkCustom };  // custom: no icon
enum TMsgButtons { mbOK, mbOKCancel, mbYesNo, mbYesNoCancel };  // the first button is the default
enum TMsgResult { mrOk, mrCancel, mrYes, mrNo };

// "Warning", "Error", "Information", "Confirm"; custom boxes carry the program's title.
const char* MsgKindCaption(TMsgKind kind);

class TMessageService {
public:
  virtual ~TMessageService() = default;
  // Modal; blocks the UI thread until answered.
  virtual TMsgResult Show(TMsgKind kind, const std::string& caption, const std::string& text,
                          TMsgButtons buttons) = 0;
};

// A message box captioned by its kind, through the installed service.
TMsgResult MessageDlg(const std::string& text, TMsgKind kind, TMsgButtons buttons);

// The system clipboard. Bitmaps travel as opaque 24-bit colour without a
// palette and come back as pf32bit with the top byte 0.
class TClipboardService {
public:
  virtual ~TClipboardService() = default;
  virtual bool HasBitmap() = 0;
  virtual void SetBitmap(const TBitmap& bitmap) = 0;  // replaces the whole content
  virtual std::unique_ptr<TBitmap> GetBitmap() = 0;   // nullptr when there is none
  // Raw bytes under a named format, added beside what the clipboard holds.
  virtual void SetData(const std::string& format, const std::vector<uint8_t>& data) = 0;
  virtual std::optional<std::vector<uint8_t>> GetData(const std::string& format) = 0;
};

// What a clipboard keeps of a bitmap: its colours as pf32bit, top byte 0, no
// palette, not transparent.
std::unique_ptr<TBitmap> ClipboardCopy(const TBitmap& source);

// The UI thread's event loop.
class TUiDispatcher {
public:
  virtual ~TUiDispatcher() = default;
  // Any thread: the UI thread is to call TSyncQueue::ProcessPending soon.
  virtual void WakeUi() = 0;
  // UI thread: handles every pending event; false once quit was requested.
  virtual bool ProcessAllEvents() = 0;
  virtual bool QuitRequested() const = 0;
};

// The installed services; nullptr reinstates the headless default. The GUI
// keeps ownership of what it installs.
class Services {
public:
  static void Install(TMessageService* s);
  static void Install(TClipboardService* s);
  static void Install(TUiDispatcher* s);
  static void Install(TDisplayService* s);
  static TMessageService& Messages();
  static TClipboardService& Clipboard();
  static TUiDispatcher& Dispatcher();
  static TDisplayService& Display();

private:
  static std::atomic<TMessageService*> FMessages;
  static std::atomic<TClipboardService*> FClipboard;
  static std::atomic<TUiDispatcher*> FDispatcher;
  static std::atomic<TDisplayService*> FDisplay;
};

// ---- headless defaults ----

// Answers from a queue (Cancel when it is empty) and records every call.
class TScriptedMessages : public TMessageService {
public:
  struct TCall {
    TMsgKind Kind;
    std::string Caption, Text;
    TMsgButtons Buttons;
  };
  TMsgResult Show(TMsgKind kind, const std::string& caption, const std::string& text,
                  TMsgButtons buttons) override;
  std::deque<TMsgResult> Answers;
  std::vector<TCall> Calls;
};

class TMemoryClipboard : public TClipboardService {
public:
  TMemoryClipboard();
  ~TMemoryClipboard() override;
  bool HasBitmap() override { return FBitmap != nullptr; }
  void SetBitmap(const TBitmap& bitmap) override;
  std::unique_ptr<TBitmap> GetBitmap() override;
  void SetData(const std::string& format, const std::vector<uint8_t>& data) override;
  std::optional<std::vector<uint8_t>> GetData(const std::string& format) override;
  void Clear();

private:
  std::unique_ptr<TBitmap> FBitmap;
  std::map<std::string, std::vector<uint8_t>> FData;
};

// The test's own thread pumps: WakeUi only counts, ProcessAllEvents runs the
// handed-over steps.
class TPumpingDispatcher : public TUiDispatcher {
public:
  void WakeUi() override { ++Wakes; }
  bool ProcessAllEvents() override;
  bool QuitRequested() const override { return Quit; }
  std::atomic<int> Wakes{0};
  std::atomic<bool> Quit{false};
};

}  // namespace plat
