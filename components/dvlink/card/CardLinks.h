#pragma once
// Simulated cards are attached by a link in "<runtime folder>/cards/" that
// points at the card's folder, and detached by removing that link. The link's
// own identity (inode and change time) tells one attachment from the next.
#include <cstdint>
#include <string>
#include <vector>

namespace dvlink {

struct AttachedCard {
  std::string link;  // full path of the link in the cards folder
  std::string root;  // the card folder it points at
};

// "<runtime folder>/cards", created private; empty when it cannot be made.
std::string CardsFolder();

// The link name of a card folder: its name, cleaned, and a hash of its path,
// so two cards with the same folder name do not collide.
std::string LinkNameFor(const std::string& canonicalRoot);

// Attaches the card at `root` (it must hold .quillet/device.ini). Attaching a
// card that is already attached leaves its link as it is.
bool AttachCard(const std::string& root, std::string& error);
// Removes the card's link; false when it was not attached.
bool DetachCard(const std::string& root);
// The attached cards, sorted by link name; links to missing folders are left out.
std::vector<AttachedCard> ListAttachedCards();
// The link of an attached card, or an empty text.
std::string LinkOfCard(const std::string& root);

// A non-zero 31-bit handle that identifies one attachment of a card.
uint32_t AttachmentHandle(const std::string& link);

// FNV-1a over bytes, used for link names and handles.
uint32_t Fnv1a(const std::string& bytes, uint32_t seed = 2166136261u);

// The absolute, link-free path of a folder; empty when it does not exist.
std::string CanonicalFolder(const std::string& path);

}  // namespace dvlink
