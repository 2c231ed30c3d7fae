#pragma once
// The platform services on Qt Widgets: message boxes, the system clipboard,
// the UI thread's event loop and the screen's facts.
#include <atomic>

#include "platform/graphics/Display.h"
#include "platform/system/Services.h"

namespace plat {

class TQtMessageService : public TMessageService {
public:
  // Icon by kind; the first button is the default; Escape and the title-bar
  // close answer Cancel, or No when there is no Cancel, or OK.
  TMsgResult Show(TMsgKind kind, const std::string& caption, const std::string& text,
                  TMsgButtons buttons) override;
};

// A bitmap is offered as image/png, image/bmp (24 bits) and our own type,
// each made when first asked for,
// which a paste here prefers so that every colour, the markers included,
// comes back exactly; a paste takes any picture Qt reads that another program
// offers. Named formats travel as MIME data beside them.
class TQtClipboard : public TClipboardService {
public:
  static const char* const OwnMimeType;
  bool HasBitmap() override;
  void SetBitmap(const TBitmap& bitmap) override;
  std::unique_ptr<TBitmap> GetBitmap() override;
  void SetData(const std::string& format, const std::vector<uint8_t>& data) override;
  std::optional<std::vector<uint8_t>> GetData(const std::string& format) override;
  // The MIME type a named format travels under.
  static std::string MimeType(const std::string& format);
};

class TQtDispatcher : public TUiDispatcher {
public:
  void WakeUi() override;  // queues TSyncQueue::ProcessPending on the application's thread
  bool ProcessAllEvents() override;
  bool QuitRequested() const override { return FQuit; }
  void SetQuitRequested(bool quit) { FQuit = quit; }

private:
  std::atomic<bool> FQuit{false};
};

// System colours from the application palette.
class TQtDisplay : public TDisplayService {
public:
  TColor SystemColor(int index) const override;
  int ScreenBitsPerPixel() const override;
};

// Call once on the UI thread after the QApplication exists: makes this thread
// the UI thread, installs the four services and sets the quit flag when the
// application is about to quit. Returns the installed dispatcher.
TQtDispatcher& InstallQtServices();

}  // namespace plat
