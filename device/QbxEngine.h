#pragma once
// The braille translator QBX: qbx.so in <common files>/ovr/bin, created by
// its C factory CreateQbx. It turns ASCII braille (as in .brf and .brl
// files) back into print through liblouis.
//
// Each method stands for one numbered position of the translator's dispatch
// table. Results: 0 or more is success, a negative value a QBX_ERROR code.
// Texts are NUL-terminated UTF-8; texts the translator hands out belong to
// the caller, who gives them back with FreeText.
//
// The table file (qbxusrev.bin beside the translator) is a small text file:
//
//   ; comment lines start with ";" or "#"
//   [BackTranslation]
//   Tables=en-us-g2.ctb
//
// "Tables" names the liblouis tables, comma separated, looked up in
// liblouis's table folders and in the folder of the table file. ASCII
// braille is read without regard to case (",THE" and ",the" are the same
// cells), as braille embossers and note takers write either.
#include <cstdint>

#define QBX_EXPORT __attribute__((visibility("default")))
#define QBX_LIBRARY_NAME "qbx.so"
#define QBX_FACTORY_NAME "CreateQbx"
#define QBX_TABLE_FILE_NAME "qbxusrev.bin"
#define QBX_INTERFACE_VERSION 1

// Result codes (only ever appended to).
#define QBX_OK 0
#define QBX_ERROR_BAD_ARGUMENT (-1)
#define QBX_ERROR_NO_TABLE_FILE (-2)    // the table file is missing or unreadable
#define QBX_ERROR_BAD_TABLE_FILE (-3)   // it names no tables, or liblouis cannot compile them
#define QBX_ERROR_NO_TABLE (-4)         // position 7 before a table was loaded
#define QBX_ERROR_TRANSLATION (-5)      // liblouis could not translate the text

class QbxEngine {
 public:
  // 2: gives the translator back; the object is gone afterwards.
  virtual void Release() = 0;

  // 9: loads the back-translation tables named by the table file. A failed
  // load keeps the tables loaded before, if any.
  virtual int32_t LoadTable(const char* tableFilePath) = 0;

  // 7: translates braille to print. The result goes to *print (an empty
  // text for an empty input); line ends and form feeds are kept. mode and
  // flags are 0.
  virtual int32_t BackTranslate(const char* braille, char** print, int32_t mode, int32_t flags) = 0;

  // Gives back a text the translator handed out (null is allowed).
  virtual void FreeText(char* text) = 0;

 protected:
  ~QbxEngine() = default;
};

extern "C" {
typedef QbxEngine* (*CreateQbxFunction)(uint32_t interfaceVersion);
QBX_EXPORT QbxEngine* CreateQbx(uint32_t interfaceVersion);
}
