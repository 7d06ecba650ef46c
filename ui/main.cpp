/*
 * Program entry: passes the command line to TransferApp::Run and returns its result.
 */
#include "ui/TransferApp.h"

int main(int argc, char** argv) { return ui::TransferApp::Run(argc, argv); }
