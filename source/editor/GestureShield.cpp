#include "editor/GestureShield.h"

#include "processor/PluginProcessor.h"

namespace zovAaxAutomation
{
namespace
{
bool matches (juce::ModifierKeys mods, int mask, int pattern) noexcept
{
    return (mods.getRawFlags() & mask) == pattern;
}

bool isInsideTextEditor (juce::Component* c, const juce::Component* stopAt)
{
    for (; c != nullptr && c != stopAt; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return true;

    return false;
}
} // namespace

//==============================================================================
Editor::Editor (juce::AudioProcessor& editedProcessor)
    : juce::AudioProcessorEditor (editedProcessor)
{
    if (editedProcessor.wrapperType == juce::AudioProcessor::wrapperType_AAX)
        installGestureShield();
}

Editor::~Editor()
{
    removeGestureShield();
}

void Editor::installGestureShield()
{
    auto shield = std::make_unique<GestureShield> (*this);
    shield->setVisible (true);
    addChildComponent (*shield);
    shield->setBounds (0, 0, getWidth(), getHeight());
    addComponentListener (shield.get());

    removeGestureShield();
    gestureShield = std::move (shield);
}

void Editor::removeGestureShield()
{
    if (gestureShield != nullptr)
        removeComponentListener (gestureShield.get());

    gestureShield.reset();
}

int Editor::getControlParameterIndex (juce::Component& component)
{
    if (gestureShield != nullptr && &component == gestureShield.get())
        return gestureShield->getLastParameterIndex();

    return -1;
}

//==============================================================================
Editor::GestureShield::GestureShield (Editor& ownerEditor)
    : owner (&ownerEditor)
{
}

Editor::GestureShield::~GestureShield()
{
    owner->removeComponentListener (this);
}

void Editor::GestureShield::componentMovedOrResized (juce::Component&, bool, bool)
{
    setBounds (0, 0, owner->getWidth(), owner->getHeight());
}

void Editor::GestureShield::componentChildrenChanged (juce::Component&)
{
    if (restacking)
        return;

    // A control added after us must not cover the shield. Coming to the front changes
    // the owner's children again, hence the guard.
    const juce::ScopedValueSetter<bool> guard (restacking, true);
    toFront (false);
}

bool Editor::GestureShield::hitTest (int x, int y)
{
    if (lookupInProgress)
        return false;

    if (! matches (juce::ModifierKeys::getCurrentModifiers(), hitTestMask, hitTestPattern))
        return false;

    // An open call-out or pop-up menu keeps the click; our in-editor dialogs are not modal
    // in this sense and are covered like any other control.
    if (juce::Component::getCurrentlyModalComponent() != nullptr)
        return false;

    return findParameterAt ({ x, y }).first;
}

void Editor::GestureShield::mouseDown (const juce::MouseEvent& event)
{
    lastParameterIndex = -1;

    if (matches (juce::ModifierKeys::getCurrentModifiers(), keyMask, keyPattern)
        && matches (event.mods, buttonMask, leftButtonOnly))
    {
        const auto [found, index] = findParameterAt (event.getPosition());
        lastParameterIndex = found ? index : -1;
    }
}

std::pair<bool, int> Editor::GestureShield::findParameterAt (juce::Point<int> point)
{
    constexpr std::pair<bool, int> none { false, -1 };

    // getComponentAt asks our own hitTest too; the flag makes the shield transparent
    // to its own lookup.
    const juce::ScopedValueSetter<bool> lookup (lookupInProgress, true);

    const auto ownerPoint = owner->getLocalPoint (this, point.toFloat());
    auto* hit = owner->getComponentAt (ownerPoint);

    if (hit == nullptr || isInsideTextEditor (hit, owner))
        return none;

    for (auto* candidate = hit; candidate != nullptr && candidate != owner;
         candidate = candidate->getParentComponent())
    {
        // isEnabled is false when the component or any of its parents is disabled.
        if (! candidate->isEnabled())
            return none;

        int index = -1;

        if (auto* custom = dynamic_cast<ParameterHitTest*> (candidate))
            index = custom->getParameterIndexAt (candidate->getLocalPoint (owner, ownerPoint).roundToInt());
        else if (const auto* tag = candidate->getProperties().getVarPointer (zovAaxAutomationParameter))
            index = static_cast<int> (*tag);
        else
            continue;

        // A tagged control always takes the click; the host learns -1 when the index is
        // not one it can use.
        const auto& parameters = owner->processor.getParameters();
        if (juce::isPositiveAndBelow (index, parameters.size()) && parameters.getUnchecked (index)->isAutomatable())
            return { true, index };

        return { true, -1 };
    }

    return none;
}

//==============================================================================
void tagAutomationParameter (juce::Component& control, juce::AudioProcessorValueTreeState& parameters,
                             const juce::String& parameterId)
{
    if (parameters.processor.wrapperType != juce::AudioProcessor::wrapperType_AAX)
        return;

    control.getProperties().remove (zovAaxAutomationParameter);

    if (auto* parameter = parameters.getParameter (parameterId); parameter != nullptr && parameter->isAutomatable())
        control.getProperties().set (zovAaxAutomationParameter, parameter->getParameterIndex());
}

} // namespace zovAaxAutomation
