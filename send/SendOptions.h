#pragma once
// The send options handed to the device library with every file: the
// 164-byte record, filled from the settings, and the texts it names. The
// record points into this object, so it is built in place and never copied.
#include <string>

#include "core/TransferSettings.h"
#include "device/DvLink.h"

namespace send {

struct SendOptions {
  SendOptions() = default;
  SendOptions(const SendOptions&) = delete;
  SendOptions& operator=(const SendOptions&) = delete;

  DvSendOptions record{};
  std::string dataFolder;
  std::string sourcePath;
  std::string tempFolder;
};

// Fills the record afresh (all bytes 0 first) from the settings; the data
// folder holds "sections.ini"; `serial` is the device's serial number as
// decimal text (empty while no device reported one).
void BuildSendOptions(SendOptions& options, const core::TransferSettings& settings, const std::string& dataFolder,
                      const std::string& sourcePath, const std::string& serial);

// Speech made from text is sent as plain speech: as spoken word even when
// the user marked audio as music, and without time or pause compression,
// which are meant for recordings. Its speed is the speech rate chosen for
// the synthesiser, and its pauses are the voice's own.
void MarkAsSpeechFromText(SendOptions& options);

}  // namespace send
