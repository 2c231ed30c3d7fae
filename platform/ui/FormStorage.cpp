#include "platform/ui/FormStorage.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdio>

#include "platform/system/IniFile.h"
#include "platform/ui/Placement.h"
#include "platform/system/Text.h"

namespace plat {

namespace {

// Win32 show commands and placement flags.
constexpr int SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3;
constexpr int WPF_RESTORETOMAXIMIZED = 2;

QScreen* ScreenOf(QWidget* w) {
  QScreen* s = w ? w->screen() : nullptr;
  return s ? s : QGuiApplication::primaryScreen();
}

std::string ScreenSuffix() {
  QScreen* s = QGuiApplication::primaryScreen();
  QSize sz = s ? s->size() : QSize(0, 0);
  return "(" + std::to_string(sz.width()) + "x" + std::to_string(sz.height()) + ")";
}

std::string Join4(int a, int b, int c, int d) {
  return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
         std::to_string(d);
}

bool Parse4(const std::string& s, int v[4]) {
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    size_t comma = s.find(',', pos);
    if ((comma == std::string::npos) != (i == 3)) return false;
    if (!TryStrToInt(s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos), v[i]))
      return false;
    pos = comma + 1;
  }
  return true;
}

// A stored rectangle is used only when it is sane; it is then fitted to the
// screens of this run (screens change between runs: a window out of reach
// would be lost, one larger than its screen costs its whole backing store).
QRect StoredOnScreens(const int v[4]) {
  constexpr int64_t far = 1 << 20;  // beyond any desktop
  for (int i = 0; i < 4; ++i)
    if (v[i] < -far || v[i] > far) return QRect();
  const int w = v[2] - v[0], h = v[3] - v[1];
  if (w <= 0 || h <= 0) return QRect();
  std::vector<QRect> screens;
  for (QScreen* s : QGuiApplication::screens()) screens.push_back(s->availableGeometry());
  return FitToScreens(QRect(v[0], v[1], w, h), screens);
}

}  // namespace

void TFormStorage::AddString(const std::string& component, const std::string& property,
                             std::function<std::string()> get,
                             std::function<void(const std::string&)> set) {
  FProps.push_back({component + "_" + property, std::move(get), std::move(set)});
}

void TFormStorage::AddInteger(const std::string& component, const std::string& property,
                              std::function<int()> get, std::function<void(int)> set) {
  FProps.push_back({component + "_" + property, [get] { return std::to_string(get()); },
                    [set](const std::string& s) {
                      int v;
                      if (TryStrToInt(s, v)) set(v);
                    }});
}

void TFormStorage::AddBoolean(const std::string& component, const std::string& property,
                              std::function<bool()> get, std::function<void(bool)> set) {
  FProps.push_back({component + "_" + property,
                    [get] { return std::string(get() ? "True" : "False"); },
                    [set](const std::string& s) {
                      if (SameText(s, "True")) set(true);
                      else if (SameText(s, "False")) set(false);
                    }});
}

std::vector<std::string> TFormStorage::Values() const {
  std::vector<std::string> values;
  for (const auto& p : FProps) values.push_back(p.Get());
  return values;
}

void TFormStorage::SetValues(const std::vector<std::string>& values) {
  for (size_t i = 0; i < values.size() && i < FProps.size(); ++i) FProps[i].Set(values[i]);
}

void TFormStorage::Save() {
  TIniFile ini(IniFileName);
  ini.BeginUpdate();
  ini.WriteInteger(IniSection, "FormVersion", Version);
  if (FForm && (Options & (fpState | fpPosition))) {
    Qt::WindowStates st = FForm->windowState();
    bool minimized = st & Qt::WindowMinimized;
    int showCmd = minimized ? SW_SHOWMINIMIZED
                  : (st & Qt::WindowMaximized) ? SW_SHOWMAXIMIZED
                                               : SW_SHOWNORMAL;
    int flags = minimized && (st & Qt::WindowMaximized) ? WPF_RESTORETOMAXIMIZED : 0;
    // The normal client rectangle, right and bottom exclusive. Not the frame:
    // the window manager's frame is unknown until the window shows, and gone
    // once it is hidden, so a frame stored and restored walks by its size.
    const QRect r = (st & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
                        ? FForm->normalGeometry()
                        : FForm->geometry();
    QScreen* screen = ScreenOf(FForm);
    int ppi = screen ? int(std::lround(screen->logicalDotsPerInch())) : 96;
    std::string minMax = Join4(-1, -1, -1, -1);  // there are no icon positions here
    std::string norm = Join4(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    std::string suffix = ScreenSuffix();
    ini.WriteInteger(IniSection, "Flags", flags);
    ini.WriteInteger(IniSection, "ShowCmd", showCmd);
    ini.WriteInteger(IniSection, "PixelsPerInch", ppi);
    ini.WriteString(IniSection, "MinMaxPos", minMax);
    ini.WriteString(IniSection, "MinMaxPos" + suffix, minMax);
    ini.WriteString(IniSection, "NormPos", norm);
    ini.WriteString(IniSection, "NormPos" + suffix, norm);
  }
  for (const auto& p : FProps) ini.WriteString(IniSection, p.Key, p.Get());
  ini.EndUpdate();
}

void TFormStorage::Restore() {
  TIniFile ini(IniFileName);
  ini.BeginUpdate();  // one read of the file
  if (FForm && (Options & (fpState | fpPosition))) {
    std::string norm = ini.ReadString(IniSection, "NormPos" + ScreenSuffix(), "");
    if (norm.empty()) norm = ini.ReadString(IniSection, "NormPos", "");
    int v[4];
    const QRect r = (Options & fpPosition) && Parse4(norm, v) ? StoredOnScreens(v) : QRect();
    // The client area goes exactly there; a window manager puts its frame
    // around it.
    if (!r.isEmpty()) FForm->setGeometry(r);
    if (Options & fpState) {
      int showCmd = ini.ReadInteger(IniSection, "ShowCmd", SW_SHOWNORMAL);
      Qt::WindowStates st = FForm->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
      if (showCmd == SW_SHOWMAXIMIZED) st |= Qt::WindowMaximized;
      FForm->setWindowState(st);
    }
  }
  if (ini.ReadInteger(IniSection, "FormVersion", Version) == Version)
    for (const auto& p : FProps)
      if (ini.ValueExists(IniSection, p.Key)) p.Set(ini.ReadString(IniSection, p.Key, ""));
  ini.EndUpdate();
}

}  // namespace plat
