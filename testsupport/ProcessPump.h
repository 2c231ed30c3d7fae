#pragma once
// Runs another program while this one keeps its event loop turning, so that
// it can serve the X clipboard the other program asks for.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

// The program's output; a failure to run or a non-zero exit fails the test.
inline QByteArray RunServing(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  QElapsedTimer clock;
  clock.start();
  while (!p.waitForFinished(10) && clock.elapsed() < 10000) QCoreApplication::processEvents();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << program.toStdString();
  EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput();
}

// Turns the event loop until the condition holds or five seconds pass.
template <class Condition>
bool PumpUntil(Condition condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < 5000) QCoreApplication::processEvents();
  return condition();
}
