#pragma once
// Keeps chosen properties of a window, and optionally its placement, in one
// section of the settings file. A property is stored under
// "<component>_<property>": strings as they are, integers (colours too) in
// decimal, Booleans as "True" / "False". "FormVersion" is written with every
// save; a stored version other than Version leaves the properties alone on
// restore. The placement keys are "Flags", "ShowCmd", "PixelsPerInch",
// "MinMaxPos" and "NormPos" (the window's normal client area, without the
// window manager's frame), the last two also under the key with the screen
// size "(WxH)" appended, which restoring prefers.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace plat {

enum TPlacementOption { fpState = 1, fpPosition = 2 };

class TFormStorage {
public:
  explicit TFormStorage(QWidget* form = nullptr) : FForm(form) {}

  std::string IniFileName;
  std::string IniSection;
  int Options = fpState | fpPosition;  // no placement at all: 0
  int Version = 0;

  // Stored properties, restored and saved in the order they were added.
  void AddString(const std::string& component, const std::string& property,
                 std::function<std::string()> get, std::function<void(const std::string&)> set);
  void AddInteger(const std::string& component, const std::string& property,
                  std::function<int()> get, std::function<void(int)> set);
  void AddBoolean(const std::string& component, const std::string& property,
                  std::function<bool()> get, std::function<void(bool)> set);

  // A value that is missing or does not parse leaves the property as it is.
  void Restore();
  void Save();

  // The stored properties' values now, in their order, and putting such a
  // list back (the file is not touched).
  std::vector<std::string> Values() const;
  void SetValues(const std::vector<std::string>& values);

private:
  struct TStoredProp {
    std::string Key;
    std::function<std::string()> Get;
    std::function<void(const std::string&)> Set;  // ignores text that does not parse
  };
  QPointer<QWidget> FForm;
  std::vector<TStoredProp> FProps;
};

}  // namespace plat
