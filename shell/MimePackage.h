#pragma once
// The shared-mime-info package that names the braille file types; its text
// is resources/shell/quillet-transfer-mime.xml, built into the program.

namespace shell {

const char* MimePackageText();

}  // namespace shell
