/*
 * Each change to a string list goes through Changed. Changed fires OnChange at once or, inside
 * BeginUpdate/EndUpdate, marks a change pending for the outer EndUpdate to fire once.
 */
#include "platform/system/Containers.h"

namespace plat {

const std::string& TStringList::Strings(int i) const {
  if (i < 0 || i >= Count()) ThrowListIndex(i);
  return FLines[size_t(i)];
}

void TStringList::Set(int i, const std::string& s) {
  if (i < 0 || i >= Count()) ThrowListIndex(i);
  FLines[size_t(i)] = s;
  Changed();
}

int TStringList::Add(const std::string& s) {
  FLines.push_back(s);
  Changed();
  return Count() - 1;
}

void TStringList::Insert(int i, const std::string& s) {
  // Allows i == Count, which appends.
  if (i < 0 || i > Count()) ThrowListIndex(i);
  FLines.insert(FLines.begin() + i, s);
  Changed();
}

void TStringList::Delete(int i) {
  if (i < 0 || i >= Count()) ThrowListIndex(i);
  FLines.erase(FLines.begin() + i);
  Changed();
}

void TStringList::Clear() {
  if (FLines.empty()) return;
  FLines.clear();
  Changed();
}

int TStringList::IndexOf(const std::string& s) const {
  for (size_t i = 0; i < FLines.size(); ++i)
    if (FLines[i] == s) return int(i);
  return -1;
}

std::string TStringList::Text() const {
  std::string text;
  for (const std::string& line : FLines) text += line + "\r\n";
  return text;
}

void TStringList::SetText(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, stop - start));
    // Steps over CR LF as one break and over any other CR or LF alone. So "a\r\n\r\nb" gives "a",
    // "", "b", while "a\n" gives only "a".
    start = stop + (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? 2 : 1);
  }
  FLines.swap(lines);
  Changed();
}

void TStringList::Assign(const TPersistent& source) {
  auto* other = dynamic_cast<const TStringList*>(&source);
  if (!other) return TPersistent::Assign(source);
  // Assigning the list to itself copies nothing but still fires the event.
  if (other != this) FLines = other->FLines;
  Changed();
}

void TStringList::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate leaves the count at zero.
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0 && FChangePending) Changed();
}

void TStringList::Changed() {
  if (FUpdateCount > 0) {
    FChangePending = true;
    return;
  }
  // The pending mark is cleared before the handler runs, so a change the handler makes fires
  // again.
  FChangePending = false;
  if (OnChange) OnChange(*this);
}

}  // namespace plat
