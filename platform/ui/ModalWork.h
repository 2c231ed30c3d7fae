#pragma once
// Long work off the UI thread while the window waits for it.
#include <QString>
#include <QWidget>

#include <functional>

namespace plat {

// Runs work on a worker thread and returns when it is done, raising here
// what it raised. Meanwhile the UI thread handles its events, so windows
// repaint; once the work has taken kModalWorkDelay ms a modal progress
// window with text shows and takes every click and key, so no edit or
// close starts before the work ends, and the idle handlers (TIdle) wait.
// Message boxes the work asks for show on the UI thread (TQtMessageService).
constexpr int kModalWorkDelay = 150;
void RunModalWork(QWidget* owner, const QString& text, const std::function<void()>& work);

}  // namespace plat
