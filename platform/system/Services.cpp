/*
 * Each service sits in an atomic pointer, so an Install on one thread is seen by the getters on
 * another. Messages and Dispatcher return the installed object, or a headless default when none is
 * installed. MessageDlg captions a box by its kind and hands it to whichever message service
 * answers. The scripted default logs each box and replays queued answers. The pumping default runs
 * the queued cross-thread steps when asked to process events.
 */
#include "platform/system/Services.h"

#include "platform/system/Threading.h"

namespace plat {

// The clipboard's and the display's parts of the registry live in graphics,
// with the bitmap and the colours they need.
std::atomic<TMessageService*> Services::FMessages{nullptr};
std::atomic<TUiDispatcher*> Services::FDispatcher{nullptr};
std::atomic<TDisplayService*> Services::FDisplay{nullptr};

void Services::Install(TMessageService* s) { FMessages = s; }
void Services::Install(TUiDispatcher* s) { FDispatcher = s; }
void Services::Install(TDisplayService* s) { FDisplay = s; }

TMessageService& Services::Messages() {
  // A function-local static is built on first use, and C++ makes that build safe when threads
  // race. So the default exists even if Install is never called.
  static TScriptedMessages fallback;
  // The atomic is loaded once into a local, so the null test and the dereference see the same
  // pointer even if Install runs meanwhile.
  TMessageService* s = FMessages;
  return s ? *s : fallback;
}

TUiDispatcher& Services::Dispatcher() {
  static TPumpingDispatcher fallback;
  TUiDispatcher* s = FDispatcher;
  return s ? *s : fallback;
}

const char* MsgKindCaption(TMsgKind kind) {
  switch (kind) {
    case mkWarning: return "Warning";
    case mkError: return "Error";
    case mkInformation: return "Information";
    case mkConfirmation: return "Confirm";
    case mkCustom: return "Brixel";
  }
  return "";
}

TMsgResult MessageDlg(const std::string& text, TMsgKind kind, TMsgButtons buttons) {
  return Services::Messages().Show(kind, MsgKindCaption(kind), text, buttons);
}

TMsgResult TScriptedMessages::Show(TMsgKind kind, const std::string& caption, const std::string& text,
                                   TMsgButtons buttons) {
  Calls.push_back(TCall{kind, caption, text, buttons});
  // An empty queue answers Cancel, so an unscripted box backs out.
  if (Answers.empty()) return mrCancel;
  TMsgResult answer = Answers.front();
  Answers.pop_front();
  return answer;
}

bool TPumpingDispatcher::ProcessAllEvents() {
  // Handed-over steps run on the calling thread. A Quit set by any of them shows in the return
  // value at once.
  TSyncQueue::ProcessPending();
  return !Quit;
}

}  // namespace plat
