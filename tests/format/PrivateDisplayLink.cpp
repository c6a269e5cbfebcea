// The browser case clicks with the X server's pointer, which every window on the server
// shares: it runs on an X server of its own, with the dialogs suite's helper.
#include "../unit/dialogs/PrivateDisplay.cpp"
