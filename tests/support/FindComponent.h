#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace korva::test
{

/** The first component below root (root itself included), depth first, whose component id
    is id; nullptr when there is none. Finds a control the way a user finds it, by what it
    is, whichever part of the editor holds it. */
inline juce::Component* findComponentById (juce::Component& root, juce::StringRef id)
{
    if (root.getComponentID() == id)
        return &root;

    for (auto* child : root.getChildren())
        if (auto* found = findComponentById (*child, id))
            return found;

    return nullptr;
}

/** As findComponentById, cast to ComponentType; nullptr when missing or of another type. */
template <typename ComponentType>
ComponentType* findById (juce::Component& root, juce::StringRef id)
{
    return dynamic_cast<ComponentType*> (findComponentById (root, id));
}

/** The component with that id, which must exist and be a ComponentType. A missing one
    fails the test and ends the process, as dereferencing nothing would only crash later. */
template <typename ComponentType>
ComponentType& requireById (juce::Component& root, juce::StringRef id)
{
    auto* found = findById<ComponentType> (root, id);

    if (found == nullptr)
    {
        ADD_FAILURE() << "no component with id \"" << juce::String (id).toStdString() << "\" of the expected type";
        std::abort();
    }

    return *found;
}

} // namespace korva::test
