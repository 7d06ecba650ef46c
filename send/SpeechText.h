#pragma once
// Clean-up of filtered text before it is spoken or shown in the preview
// pane. No wx; texts are UTF-8 throughout. Which files can be spoken at all
// is send::IsSpeakable (SendRules.h).
#include <string>

namespace send {

// Text for the speech engine, in place: control characters (C0 but tab, line
// feed and carriage return; DEL; C1) and bytes that are not UTF-8 are
// dropped, every other character (accents, any script) is kept, and every
// line feed gets a carriage return in front, so a CR LF line end becomes
// CR CR LF, which the engine reads as a line end either way. True when done;
// false, with the text unchanged, when memory for the copy runs out.
bool MakeSpeechText(std::string& text);

// Tidies a text for the preview pane, in place, so a screen reader speaks it
// without noise: line ends made CR LF, form feeds and DEL gone, runs of
// spaces made one, the space at the start of a line gone, at most one empty
// line between paragraphs, no line breaks at the start. A page that carries
// the marker "begin content" or "Begin Content" keeps only what follows the
// later of the two (and the line break right behind it).
void CleanPreviewText(std::string& text);

}  // namespace send
