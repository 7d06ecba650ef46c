// The attribute log of a card (".quillet/attributes"), as the device library
// reads it and appends to it. Whatever the log holds, a change appended to
// it is read back by the next reader, and the files it did not touch keep
// the attributes they had.
#include <cstring>

#include "AttributeStore.h"
#include "FuzzSupport.h"
#include "card/CardInfo.h"

namespace {

using dvlink::AttributeStore;
using dvlink::StoredAttributes;

bool Same(const StoredAttributes& a, const StoredAttributes& b) {
  return a.flags == b.flags && a.created == b.created && a.title == b.title && a.extended == b.extended;
}

// The names the log speaks of (field 2 of its lines), as candidates to look up.
std::vector<std::string> NamesInLog(const std::string& log) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < log.size() && names.size() < 16) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    size_t tab = line.find('\t');
    if (tab != std::string::npos) {
      size_t next = line.find('\t', tab + 1);
      names.push_back(AttributeStore::Unescape(line.substr(tab + 1, next == std::string::npos ? next : next - tab - 1)));
    }
    start = end + 1;
  }
  return names;
}

bool Touched(const std::string& name) {
  for (const char* folder : {"Fuzz", "Moved"}) {
    size_t n = std::strlen(folder);
    if (name.compare(0, n, folder) == 0 && (name.size() == n || name[n] == '\\')) return true;
  }
  return false;
}

StoredAttributes Reread(const std::string& root, const std::string& name) {
  AttributeStore fresh;
  fresh.Open(root);
  return fresh.Get(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string root = fuzz::WorkFolder() + "/attrcard";
  const std::string log(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(dvlink::MetaFolder(root) + "/attributes", log);

  const std::string raw = log.substr(0, 40);
  if (AttributeStore::Unescape(AttributeStore::Escape(raw)) != raw) fuzz::Fail("escaping is undone exactly");

  AttributeStore store;
  store.Open(root);
  std::vector<std::pair<std::string, StoredAttributes>> before;
  for (const std::string& name : NamesInLog(log))
    if (!Touched(name)) before.emplace_back(name, store.Get(name));

  StoredAttributes mine;
  mine.flags = 1;
  mine.created = static_cast<uint32_t>(size);
  mine.title = raw;  // tabs, line ends and backslashes must survive
  mine.extended[10] = 7;
  if (!store.Put("Fuzz\\book.txt", mine)) return 0;
  if (!Same(Reread(root, "Fuzz\\book.txt"), mine)) fuzz::Fail("a stored attribute reads back");
  store.Move("Fuzz", "Moved");
  if (!Same(Reread(root, "Moved\\book.txt"), mine) || !Reread(root, "Fuzz\\book.txt").IsDefault())
    fuzz::Fail("a moved folder takes its files' attributes along");
  store.Remove("Moved\\book.txt");
  if (!Reread(root, "Moved\\book.txt").IsDefault()) fuzz::Fail("removed attributes stay removed");

  for (const auto& [name, attributes] : before)
    if (!Same(Reread(root, name), attributes)) fuzz::Fail("a change to one file leaves the others' attributes alone");
  return 0;
}
