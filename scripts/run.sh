#!/usr/bin/env bash
# Sets up the machine, builds every format in Release, installs the VST3 and LV2 bundles
# where Linux hosts look (~/.vst3, ~/.lv2) and starts the Standalone app.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
# The test command builds the same folder with the tests on; this build is for the plug-ins
# only, whatever the folder's cache says.
"$root/scripts/build.sh" "$root/build" \
    -DKORVA_BUILD_PLUGINS=ON -DKORVA_BUILD_TESTS=OFF -DKORVA_BUILD_BENCHMARKS=OFF

artefacts="$root/build/Korva_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/KORVA.vst3" "$HOME/.lv2/KORVA.lv2"
cp -R "$artefacts/VST3/KORVA.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/KORVA.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/KORVA.vst3 and $HOME/.lv2/KORVA.lv2"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: not starting the Standalone app ($artefacts/Standalone/KORVA)."
    exit 0
fi

exec "$artefacts/Standalone/KORVA"
