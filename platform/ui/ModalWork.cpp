#include "platform/ui/ModalWork.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <thread>

#include "platform/system/Threading.h"
#include "platform/ui/Idle.h"

namespace plat {

void RunModalWork(QWidget* owner, const QString& text, const std::function<void()>& work) {
  // The actions' update handlers read the document the work is writing.
  const TIdle::THold hold;
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::promise<void> finished;
  std::future<void> ended = finished.get_future();
  std::thread worker([&] {
    try {
      work();
    } catch (...) {  // raised again on the UI thread below
      failure = std::current_exception();
    }
    done = true;
    finished.set_value();
  });
  // Short work shows nothing; steps it hands to the UI thread run meanwhile.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kModalWorkDelay);
  while (!done && std::chrono::steady_clock::now() < until) {
    TSyncQueue::ProcessPending();
    ended.wait_for(std::chrono::milliseconds(5));
  }
  if (!done) {
    QProgressDialog progress(text, QString(), 0, 0, owner);
    progress.setObjectName("ModalWorkProgress");
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setCancelButton(nullptr);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (done) loop.quit();
    });
    poll.start(10);
    if (!done) loop.exec(QEventLoop::AllEvents);
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace plat
