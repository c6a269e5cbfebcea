#!/usr/bin/env bash
# Fetches the four embedded fonts (open Montserrat and Jost, SIL OFL 1.1) from their
# pinned npm packages and places them in resources/fonts under the names the build
# embeds. Every file is checked against its SHA-256 below. Quick and silent when the
# fonts are already in place; the build itself never goes to the network.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fonts_dir="$root/resources/fonts"
cache_dir="$root/.deps/fonts"

# resource file | npm package@version | file inside the package | SHA-256
fonts=(
    "MontserratMedium.ttf|@expo-google-fonts/montserrat@0.4.2|500Medium/Montserrat_500Medium.ttf|cd161cba3a3cdcf68ad721920fcd164c87e7b7cc9e6bad510278c3fa378d91d2"
    "MontserratLight.ttf|@expo-google-fonts/montserrat@0.4.2|300Light/Montserrat_300Light.ttf|963d772c9c44b3c401b257d693ad26006fc7bd54215957d51356b40e36353f84"
    "MontserratBold.ttf|@expo-google-fonts/montserrat@0.4.2|700Bold/Montserrat_700Bold.ttf|7fa93d7daa5c2f881a6727229c211782de6b76008fbd6346b3d7664e8fc83f43"
    "JostBlack.ttf|@expo-google-fonts/jost@0.4.2|900Black/Jost_900Black.ttf|c5af309532d111a8107b68379034994af6f12ae148fee6bdb5bbc379f9e9fbd0"
)

has_hash() { [ -f "$1" ] && [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$2" ]; }

# "@scope/name@1.2.3" -> the tarball name npm pack writes: "scope-name-1.2.3.tgz"
tarball_of() {
    local package="${1#@}"
    local name="${package%@*}" version="${package##*@}"
    echo "${name//\//-}-$version.tgz"
}

mkdir -p "$fonts_dir"
scratch=""
trap 'rm -rf "$scratch"' EXIT   # an interrupted or failed unpack leaves nothing behind

for entry in "${fonts[@]}"; do
    IFS='|' read -r target package inner sha <<< "$entry"
    has_hash "$fonts_dir/$target" "$sha" && continue

    tarball="$cache_dir/$(tarball_of "$package")"
    if [ ! -f "$tarball" ]; then
        command -v npm > /dev/null || { echo "fetch-fonts: npm is needed to fetch $package" >&2; exit 1; }
        echo "fetch-fonts: fetching $package"
        mkdir -p "$cache_dir"
        npm pack --silent --pack-destination "$cache_dir" --cache "$cache_dir/npm-cache" "$package" > /dev/null
    fi

    scratch="$(mktemp -d)"
    # A damaged or wrong cached package is dropped, so that the next run fetches it anew.
    if ! tar -xzf "$tarball" -C "$scratch" "package/$inner" 2> /dev/null; then
        rm -rf "$scratch" "$tarball"
        echo "fetch-fonts: could not unpack $inner from $package; run again to fetch it anew" >&2
        exit 1
    fi
    if ! has_hash "$scratch/package/$inner" "$sha"; then
        rm -rf "$scratch" "$tarball"
        echo "fetch-fonts: $inner from $package does not have the expected SHA-256" >&2
        exit 1
    fi
    mv "$scratch/package/$inner" "$fonts_dir/$target"
    # The packed files carry a 1985 time stamp; a fresh one makes the build notice them.
    touch "$fonts_dir/$target"
    rm -rf "$scratch"
    echo "fetch-fonts: $target in place"
done
