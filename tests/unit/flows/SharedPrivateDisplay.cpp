// The dialog suite's private X server for focus cases serves the stack's focus case too.
#include "../dialogs/PrivateDisplay.cpp"
