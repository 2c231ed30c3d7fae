#pragma once
// The "About" box: the program's name and version, and the credits of the
// libraries it is built on. Made for one showing by the Help menu.
#include <QDialog>

#include <string>

class QPushButton;
class QTextEdit;

namespace plat {
class TPanel;
class TSecretPanel;
}  // namespace plat

// The program's version, as the build names it.
std::string ProgramVersion();

class TAboutBox : public QDialog {
public:
  explicit TAboutBox(QWidget* owner = nullptr);

  plat::TPanel* Panel1;
  plat::TSecretPanel* SecretPanel2;  // the scrolling lines
  QTextEdit* SecretPanel1;           // the credits; never keeps the focus
  plat::TPanel* Panel2;
  QPushButton* OKButton;  // "Close"
};
