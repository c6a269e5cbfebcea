#pragma once

#include <array>

namespace korva::state
{

/** The two state slots the editor switches between. */
enum class SlotId
{
    A,
    B
};

/** Both slots, A first: the order of every two-element array kept per slot, the host
    state's records included (its format writes A, then B). */
inline constexpr std::array<SlotId, 2> bothSlots { SlotId::A, SlotId::B };

/** A slot's position in those arrays: the one place a slot becomes a number. */
constexpr int indexOf (SlotId slot) noexcept { return slot == SlotId::A ? 0 : 1; }

constexpr SlotId otherSlot (SlotId slot) noexcept { return slot == SlotId::A ? SlotId::B : SlotId::A; }

} // namespace korva::state
