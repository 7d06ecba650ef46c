// qlfeed: makes a signed update feed.
//   qlfeed keygen SECRETKEY        makes a key pair; the secret key goes to the
//                                  file (mode 0600), the public key is printed
//   qlfeed pubkey SECRETKEY        prints the public key of a secret key file
//   qlfeed sign SECRETKEY FEEDDIR  fills in Size and SHA256 of every section of
//                                  FEEDDIR/manifest.ini from the file it names
//                                  and writes the signature manifest.sig
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QuilletVersion.h"
#include "components/updater/Manifest.h"
#include "platform/InfoRequest.h"

namespace {

const char kUsage[] =
    "usage: qlfeed keygen SECRETKEY\n"
    "       qlfeed pubkey SECRETKEY\n"
    "       qlfeed sign SECRETKEY FEEDDIR\n"
    "       qlfeed --help | --version\n";

const char kHelp[] =
    "qlfeed makes a signed update feed for Quillet Transfer.\n"
    "  keygen   make a key pair: the secret key goes to SECRETKEY (mode 0600), the\n"
    "           public key is printed (build the program with it as QLUPDATE_PUBLIC_KEY)\n"
    "  pubkey   print the public key of the secret key in SECRETKEY\n"
    "  sign     fill in Size and SHA256 of every section of FEEDDIR/manifest.ini from\n"
    "           the file it names, and write the signature FEEDDIR/manifest.sig\n";

// Status 2 stands for a wrong command line, 1 for a command that failed.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Writes a ".part" file first and renames it over `path` only when write, fsync and close have all
// succeeded, so a failed write leaves the earlier file as it was.
bool WriteFileMode(const std::string& path, const std::string& data, mode_t mode) {
  std::string temp = path + ".part";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, mode);
  if (fd < 0) return false;
  bool ok = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  // The calls stand to the left of "&& ok" so that they run even after a failed write; the other
  // way round the descriptor would stay open.
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  return ok && rename(temp.c_str(), path.c_str()) == 0;
}

// keygen ends the key file with a line break, so line ends are cut before the strict hex check.
// The secret key has 64 bytes, that is 128 digits.
bool LoadSecretKey(const std::string& path, unsigned char* secret) {
  std::string hex;
  if (!updater::ReadWholeFile(path, hex)) return false;
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
  return updater::ParseHexBytes(hex, secret, crypto_sign_SECRETKEYBYTES);
}

// libsodium's secret key carries the public key within it, so this copies it out and needs no
// other file.
std::string PublicOf(const unsigned char* secret) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  crypto_sign_ed25519_sk_to_pk(pk, secret);
  return updater::ToHex(pk, sizeof pk);
}

// Rewrites the manifest with Size and SHA256 of each section's file.
bool FillManifest(const std::string& feed, std::string& manifest) {
  std::istringstream in(manifest);
  std::string line, out, file;
  // Holds the lines of the current section, header included, until the next header or the end of
  // the text. Only then is it certain which file the section names, wherever its File line stands.
  std::vector<std::string> section;
  auto flush = [&]() -> bool {
    if (section.empty()) return true;
    for (const std::string& l : section) out += l + "\n";
    // A section without a File line is copied without Size and SHA256, even if it had them before.
    if (!file.empty()) {
      std::string path = feed + "/" + file;
      struct stat st {};
      std::string hash = updater::FileSha256(path);
      if (stat(path.c_str(), &st) != 0 || hash.empty()) {
        std::fprintf(stderr, "qlfeed: cannot read %s\n", path.c_str());
        return false;
      }
      // The two lines go after everything else in the section, so blank lines that closed it now
      // stand before them.
      out += "Size=" + std::to_string(st.st_size) + "\nSHA256=" + hash + "\n";
    }
    section.clear();
    file.clear();
    return true;
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The lower-case copy serves only to recognise keys; the output keeps the line's own spelling.
    std::string lower = line;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!line.empty() && line[0] == '[') {
      if (!flush()) return false;
    } else if (lower.rfind("size=", 0) == 0 || lower.rfind("sha256=", 0) == 0) {
      continue;  // written afresh
    } else if (lower.rfind("file=", 0) == 0) {
      file = line.substr(5);
      if (!updater::IsPlainFileName(file)) {
        std::fprintf(stderr, "qlfeed: not a plain file name: %s\n", file.c_str());
        return false;
      }
    }
    // Text before the first header goes straight to the output. After a flush `section` is empty
    // as well, so the test for '[' is what puts a new header into it.
    if (section.empty() && (line.empty() || line[0] != '[')) out += line + "\n";
    else section.push_back(line);
  }
  // The last section has no header after it to trigger the flush.
  if (!flush()) return false;
  manifest = out;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (platform::AnswerInfoRequest(argc, argv, {kUsage, kHelp}, "qlfeed (Quillet Transfer)", QUILLET_VERSION_TEXT)) {
    return 0;
  }
  // The count check also guards the reading of argv[2] below.
  if (argc < 3 || sodium_init() < 0) return Usage();
  std::string command = argv[1], keyPath = argv[2];
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  if (command == "keygen" && argc == 3) {
    crypto_sign_keypair(pk, sk);
    if (!WriteFileMode(keyPath, updater::ToHex(sk, sizeof sk) + "\n", 0600)) {
      std::fprintf(stderr, "qlfeed: cannot write %s\n", keyPath.c_str());
      return 1;
    }
    // Printed only after the secret key is on the disk, so nobody builds a program with a public
    // key whose secret half was lost.
    std::printf("%s\n", updater::ToHex(pk, sizeof pk).c_str());
    return 0;
  }
  // keygen has returned by now, since its key file need not exist yet. An unknown command comes
  // through here too, so with a bad key file it reports the key and not the usage.
  if (!LoadSecretKey(keyPath, sk)) {
    std::fprintf(stderr, "qlfeed: %s is not a secret key file\n", keyPath.c_str());
    return 1;
  }
  if (command == "pubkey" && argc == 3) {
    std::printf("%s\n", PublicOf(sk).c_str());
    return 0;
  }
  if (command == "sign" && argc == 4) {
    std::string feed = argv[3], manifest;
    if (!updater::ReadWholeFile(feed + "/manifest.ini", manifest)) {
      std::fprintf(stderr, "qlfeed: %s/manifest.ini is missing\n", feed.c_str());
      return 1;
    }
    // The signature must cover the text with the new sizes and hashes, so filling in comes first
    // and the very bytes that were signed are written. After any later edit of manifest.ini the
    // feed must be signed again.
    if (!FillManifest(feed, manifest)) return 1;
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(manifest.data()),
                         manifest.size(), sk);
    // The signature is stored as 64 raw bytes, not as hex, because VerifySignature compares the
    // length of the file's content with that number.
    if (!WriteFileMode(feed + "/manifest.ini", manifest, 0644) ||
        !WriteFileMode(feed + "/manifest.sig", std::string(reinterpret_cast<char*>(signature), sizeof signature), 0644)) {
      std::fprintf(stderr, "qlfeed: cannot write the feed\n");
      return 1;
    }
    return 0;
  }
  return Usage();
}
