/*
 * Keeps the set of attached cards as symbolic links in one private folder, with no other record.
 * Attaching, detaching and looking up all resolve the card's folder with CanonicalFolder and
 * derive the link name from that path, so different spellings of one folder lead to the same link.
 * Listing goes the other way, from the links to the folders. AttachmentHandle hashes the link's
 * own identity, so making a link anew is what marks a new attachment.
 */
#include "CardLinks.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CardInfo.h"
#include "platform/Folders.h"
#include "platform/TextPath.h"

namespace dvlink {

uint32_t Fnv1a(const std::string& bytes, uint32_t seed) {
  uint32_t h = seed;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

std::string CanonicalFolder(const std::string& path) {
  char buf[PATH_MAX];
  // realpath needs an existing path and resolves every link in it, which also lets
  // ListAttachedCards pass a link and get the card's folder.
  if (path.empty() || !realpath(path.c_str(), buf)) return {};
  return platform::IsDirectory(buf) ? std::string(buf) : std::string();
}

std::string CardsFolder() {
  std::string runtime = platform::RuntimeFolder();
  if (runtime.empty()) return {};
  std::string cards = runtime + "/cards";
  return platform::EnsurePrivateFolder(cards) ? cards : std::string();
}

std::string LinkNameFor(const std::string& canonicalRoot) {
  // The root folder "/" leaves nothing after the last slash and is named "card" below.
  std::string base = canonicalRoot.substr(canonicalRoot.find_last_of('/') + 1);
  std::string clean;
  for (char c : base) clean += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  if (clean.empty()) clean = "card";
  char hash[16];
  // Hashes the whole path, not the cleaned name: "/a/My Card" and "/b/My Card" both clean to
  // "My_Card" but get different endings.
  snprintf(hash, sizeof hash, "%08x", Fnv1a(canonicalRoot));
  return clean + "-" + hash;
}

std::string LinkOfCard(const std::string& root) {
  std::string canonical = CanonicalFolder(root);
  std::string cards = CardsFolder();
  if (canonical.empty() || cards.empty()) return {};
  std::string link = cards + "/" + LinkNameFor(canonical);
  struct stat st {};
  return lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? link : std::string();
}

bool AttachCard(const std::string& root, std::string& error) {
  std::string canonical = CanonicalFolder(root);
  if (canonical.empty()) {
    error = "no such folder: " + root;
    return false;
  }
  if (!HasDeviceIni(canonical)) {
    error = root + " is not a Quillet card (no .quillet/device.ini)";
    return false;
  }
  std::string cards = CardsFolder();
  if (cards.empty()) {
    error = "the runtime folder cannot be used";
    return false;
  }
  std::string link = cards + "/" + LinkNameFor(canonical);
  char target[PATH_MAX];
  // readlink adds no closing zero, so the length it returns is used to build the text.
  ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  // Replacing a correct link would change its inode or time, and with it the handle of a card that
  // is still attached.
  if (n > 0 && std::string(target, static_cast<size_t>(n)) == canonical) return true;
  // Only a link that points elsewhere is removed. For anything that is not a link readlink fails,
  // the entry stays, and symlink reports the error.
  if (n >= 0) unlink(link.c_str());
  if (symlink(canonical.c_str(), link.c_str()) != 0) {
    error = "cannot attach: " + std::string(strerror(errno));
    return false;
  }
  return true;
}

bool DetachCard(const std::string& root) {
  std::string link = LinkOfCard(root);
  return !link.empty() && unlink(link.c_str()) == 0;
}

std::vector<AttachedCard> ListAttachedCards() {
  std::vector<AttachedCard> cards;
  std::string folder = CardsFolder();
  if (folder.empty()) return cards;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return cards;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string link = folder + "/" + name;
    struct stat st {};
    if (lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    std::string root = CanonicalFolder(link);
    if (!root.empty()) cards.push_back({link, root});
  }
  closedir(dir);
  // readdir gives no fixed order.
  std::sort(cards.begin(), cards.end(), [](const AttachedCard& a, const AttachedCard& b) { return a.link < b.link; });
  return cards;
}

uint32_t AttachmentHandle(const std::string& link) {
  struct stat st {};
  if (lstat(link.c_str(), &st) != 0) return 0;
  std::string identity = link + "|" + std::to_string(st.st_ino) + "|" + std::to_string(st.st_ctim.tv_sec) + "|" +
                         std::to_string(st.st_ctim.tv_nsec);
  uint32_t h = Fnv1a(identity) & 0x7FFFFFFFu;
  // 0 is what a missing link returns, so a hash of 0 is moved to 1.
  return h == 0 ? 1 : h;
}

}  // namespace dvlink
