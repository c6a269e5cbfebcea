// The browser's focus case runs on an X server of its own, with the dialogs suite's helper.
#include "unit/dialogs/PrivateDisplay.cpp"
