// The start-up lives beside the executable's main; this test program runs it in-process.
#include "app/WinMain.cpp"
