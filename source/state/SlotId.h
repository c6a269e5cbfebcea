#pragma once

namespace korva::state
{

/** The two state slots the editor switches between. */
enum class SlotId
{
    A,
    B
};

/** Position of a slot in the slot array and in the editor's int slot numbers. */
constexpr int indexOf (SlotId slot) noexcept { return slot == SlotId::A ? 0 : 1; }

/** The slot an int slot number names: 0 (and below) is A, anything above 0 is B. */
constexpr SlotId slotFromIndex (int index) noexcept { return index > 0 ? SlotId::B : SlotId::A; }

constexpr SlotId otherSlot (SlotId slot) noexcept { return slot == SlotId::A ? SlotId::B : SlotId::A; }

} // namespace korva::state
