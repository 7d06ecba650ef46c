/*
 * Fills the fixed-size record given to the device library and keeps the strings its pointers name.
 * MarkAsSpeechFromText overrides three fields of a record already built, so it must run after
 * BuildSendOptions, which would set them again.
 */
#include "send/SendOptions.h"

#include <cstring>

namespace send {

void BuildSendOptions(SendOptions& o, const core::TransferSettings& s, const std::string& dataFolder,
                      const std::string& sourcePath, const std::string& serial) {
  std::memset(&o.record, 0, sizeof o.record);
  o.dataFolder = dataFolder;
  o.sourcePath = sourcePath;
  o.tempFolder = s.TempPath;
  DvSendOptions& r = o.record;
  r.size = DV_SEND_OPTIONS_SIZE;
  r.lineOriented = static_cast<uint32_t>(s.LineOriented);
  r.notSpokenWord = static_cast<uint32_t>(s.NotSpokenWord);
  r.sectionsOff = s.UseSections ? 0 : 1;
  r.key = DV_SEND_OPTIONS_KEY;
  r.timeCompression = static_cast<uint32_t>(s.TSM);
  r.timeScale = static_cast<uint32_t>(s.TSMScale);
  r.compressPauses = static_cast<uint32_t>(s.CompressPauses);
  r.compressPausePercent = static_cast<uint32_t>(s.CompressPausePercent);
  r.minPauseMs = static_cast<uint32_t>(s.MinPauseMS);
  // One byte less than the field is copied, and the memset left that last byte 0, so an overlong
  // serial is cut but still terminated.
  std::strncpy(r.serial, serial.c_str(), sizeof r.serial - 1);
  // The pointers are taken after the strings are assigned, because assigning one again may move
  // its text.
  r.dataFolder = o.dataFolder.c_str();
  r.sourcePath = o.sourcePath.c_str();
  r.tempFolder = o.tempFolder.c_str();
}

void MarkAsSpeechFromText(SendOptions& o) {
  o.record.notSpokenWord = 0;
  o.record.timeCompression = 0;
  o.record.compressPauses = 0;
}

}  // namespace send
