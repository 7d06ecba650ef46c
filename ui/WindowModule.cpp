// The one entry of the window module.
#include "app/WindowModule.h"

#include "ui/TransferApp.h"

extern "C" __attribute__((visibility("default"))) int QlWindowMain(int argc, char** argv) {
  return ui::RunWithWindows(argc, argv);
}
