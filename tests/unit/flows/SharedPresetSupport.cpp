// The preset suite's helpers (fresh HOME folders, unprivileged child processes) serve
// the flow tests too.
#include "../presets/PresetTestSupport.cpp"
