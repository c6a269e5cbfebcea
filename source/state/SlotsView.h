#pragma once

#include "state/Slots.h"

namespace korva::state
{

/** What the editor reads of the two slots: which one is active, and each one's preset id,
    edited flag and baseline, as the slots hold them now. Read-only, so the editor keeps
    no copy of its own that could fall behind. The id is copied under the names lock, the
    rest are atomics: callable from any thread. */
class SlotsView
{
public:
    explicit SlotsView (const Slots& slotsToView) noexcept : slots (slotsToView) {}

    SlotId activeSlot() const noexcept { return slots.getActiveSlot(); }
    juce::String presetId (SlotId slot) const { return slots.getPresetId (slot); }
    bool isEdited (SlotId slot) const noexcept { return slots.isEdited (slot); }
    bool hasBaseline (SlotId slot) const noexcept { return slots.hasBaseline (slot); }
    /** Normalised values in tracked-parameter order; zeros while there is no baseline. */
    std::array<float, numTrackedParameters> baseline (SlotId slot) const noexcept { return slots.getBaseline (slot); }

private:
    const Slots& slots;
};

} // namespace korva::state
