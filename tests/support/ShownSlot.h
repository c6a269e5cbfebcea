#pragma once

#include "support/FindComponent.h"
#include "state/SlotId.h"
#include "ui/toolkit/BarButton.h"

namespace korva::test
{

/** The slot an editor's header shows as active: the lit one of its A and B buttons. */
inline korva::state::SlotId shownSlot (juce::Component& editor)
{
    return requireById<BarButton> (editor, "slotBButton").showAsOn ? korva::state::SlotId::B : korva::state::SlotId::A;
}

} // namespace korva::test
