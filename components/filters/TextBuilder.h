#pragma once
// The text a filter produces: words, line breaks and paragraph breaks put
// together so that no line starts or ends with blanks, a line break is one
// line feed and a paragraph ends with an empty line. Past its limit the
// builder only counts the bytes, so the caller learns how long the whole
// text is without holding it. Document readers go on to the end, so the
// count is the whole text's; the plain text reader, whose files may be of
// any size, stops once the builder is full.
#include <cstddef>
#include <string>
#include <string_view>

namespace filters {

class TextBuilder {
 public:
  explicit TextBuilder(size_t limit) : limit_(limit) {}

  // Texts are UTF-8; a NUL or a byte that is not part of a character becomes U+FFFD.
  // Text whose runs of white space become one blank.
  void Words(std::string_view utf8);
  // Text kept as it is, white space and line feeds included.
  void Literal(std::string_view utf8);
  void Blank() { Want(kBlank); }
  void Tab() { Want(kTab); }
  void LineBreak() { Want(kLine); }
  void ParagraphBreak() { Want(kParagraph); }
  // The end of a printed page: the next text starts a line of its own,
  // behind a form feed, the device's page mark. Page ends are kept before
  // the first text too, so that the marks count the pages from the first
  // (a blank cover page still counts); page ends after the last text go.
  void PageBreak() {
    Want(kLine);
    ++pendingPages_;
  }

  // True once more text would only be counted.
  bool Full() const { return produced_ >= limit_; }
  // Bytes of text produced, the part past the limit included.
  size_t Produced() const { return produced_; }
  // The kept text (at most the limit's worth).
  const std::string& Text() const { return text_; }
  std::string TakeText() { return std::move(text_); }

 private:
  enum Separator { kNone, kBlank, kTab, kLine, kParagraph };
  void Want(Separator s) {
    if (s > pending_) pending_ = s;
  }
  void Emit(std::string_view bytes);
  void EmitValid(std::string_view bytes);
  void FlushSeparator();

  size_t limit_;
  size_t produced_ = 0;
  std::string text_;
  Separator pending_ = kNone;
  size_t pendingPages_ = 0;
  bool started_ = false;  // any text yet: separators before the first text are dropped
};

// Copies a text into a filter's buffer by the plug-in contract: NUL-ended,
// cut at a character's edge when it does not fit. *count gets `produced`,
// the length of the whole text. False when the buffer cannot hold the NUL.
bool DeliverText(const std::string& text, size_t produced, char* buffer, uint32_t bufferSize, uint32_t* count);

}  // namespace filters
