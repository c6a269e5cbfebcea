#!/usr/bin/env python3
"""Writes the ten factory preset texts into resources/presets.

The files are embedded byte for byte and compared against the installed copies on
every start, so their exact bytes matter: line ends, attribute order and the number
texts are fixed here and each file's size is checked before it is written.
"""
import pathlib
import sys

ORDER = ["bypassOn", "channelMode", "filterButton", "globalMix", "hpfHz", "inputGain",
         "limiterButton", "lpfHz", "msDelayForPhase", "outputGain", "korvaDrive",
         "korvaTone", "korvaLevel", "korvaBite", "korvaMode", "wetPolarity"]

# The columns of every row, in this order; bypassOn, channelMode, wetPolarity and
# msDelayForPhase are the same in every preset.
COLUMNS = ["korvaDrive", "korvaTone", "korvaLevel", "korvaBite", "korvaMode", "hpfHz", "lpfHz",
           "filterButton", "globalMix", "inputGain", "outputGain", "limiterButton"]

# file name: (line end, expected size in bytes, values in COLUMNS order)
PRESETS = {
    "Classic OD.zov": ("\r\n", 794, ["10.0", "6.339999675750732", "-10.44999980926514", "5.639999866485596", "0.0", "20.0", "18000.0", "0.0", "100.0", "0.0", "0.0", "0.0"]),
    "Grind-y Bass.zov": ("\r\n", 749, ["5.0", "5.0", "0.0", "5.0", "0.0", "0.0", "20001.0", "0.0", "100.0", "0.0", "0.0", "1.0"]),
    "Heat.zov": ("\r\n", 765, ["4.8", "5.2", "-2.160000324249268", "4.0", "0.0", "20.0", "18000.0", "0.0", "100.0", "0.0", "0.0", "0.0"]),
    "Kick Attack.zov": ("\r\n", 763, ["2.869999885559082", "5.0", "0.0", "5.0", "1.0", "0.0", "20001.0", "0.0", "100.0", "0.0", "0.0", "0.0"]),
    "Old Radio FX.zov": ("\r\n", 806, ["3.149999856948853", "5.130000114440918", "-8.670000076293945", "3.639999866485596", "1.0", "0.0", "20001.0", "0.0", "100.0", "0.0", "0.0", "1.0"]),
    "Vintage Overheads.zov": ("\r\n", 805, ["1.569999933242798", "8.260000228881836", "0.0", "6.639999866485596", "0.0", "231.7162780761719", "20001.0", "0.0", "100.0", "0.0", "0.0", "1.0"]),
    "Default.zov": ("\n", 729, ["5.0", "5.0", "0.0", "5.0", "0.0", "0.0", "20001.0", "0.0", "100.0", "0.0", "0.0", "0.0"]),
    "Midnight Sauce.zov": ("\n", 731, ["6.6", "4.6", "1.5", "6.0", "1.0", "25.0", "16500.0", "1.0", "100.0", "2.0", "-1.0", "0.0"]),
    "Velvet Grind.zov": ("\n", 730, ["5.9", "3.8", "0.8", "5.5", "1.0", "28.0", "17000.0", "0.0", "96.0", "1.0", "-0.5", "0.0"]),
    "Solo Sizzler.zov": ("\n", 730, ["7.4", "6.1", "2.5", "6.8", "0.0", "18.0", "16000.0", "0.0", "100.0", "0.5", "0.5", "0.0"]),
}

FIXED = {"bypassOn": "0.0", "channelMode": "0.0", "wetPolarity": "0.0", "msDelayForPhase": "0.00"}


def preset_text(eol, values):
    value_of = dict(FIXED)
    value_of.update(zip(COLUMNS, values))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "",
             '<KORVAParamsV1 filterOffSentinelsVersion="1">']
    lines += ['  <PARAM id="%s" value="%s"/>' % (pid, value_of[pid]) for pid in ORDER]
    lines.append("</KORVAParamsV1>")
    return eol.join(lines) + eol


def main():
    out_dir = pathlib.Path(__file__).resolve().parents[2] / "resources" / "presets"
    out_dir.mkdir(parents=True, exist_ok=True)
    for name, (eol, expected_size, values) in PRESETS.items():
        data = preset_text(eol, values).encode("utf-8")
        if len(data) != expected_size:
            sys.exit("%s: %d bytes, expected %d" % (name, len(data), expected_size))
        (out_dir / name).write_bytes(data)
        print("%-24s %4d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
