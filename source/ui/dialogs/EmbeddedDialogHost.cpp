/*
 * Holds one dialog's content in the centre of the editor and turns keys into result codes. A key
 * goes through keyPressed() to requestCloseAsync(), which posts the close function, while a
 * separate timer path feeds the content's tick().
 */
#include "ui/dialogs/EmbeddedDialogHost.h"

#include "ui/toolkit/GlassPanel.h"

namespace ZovDialog
{

void ZovModalContent::paint (juce::Graphics& g)
{
    paintGlassPanel (g, GlassPanelStyle::standard(), getLocalBounds().toFloat());
}

EmbeddedDialogHost::EmbeddedDialogHost (std::unique_ptr<ZovModalContent> contentToOwn)
    : content (std::move (contentToOwn))
{
    // The host takes clicks beside the panel itself, so they do not reach the editor underneath.
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);

    if (content != nullptr)
        contentLayer->addAndMakeVisible (*content);
}

EmbeddedDialogHost::~EmbeddedDialogHost()
{
    juce::MultiTimer::stopTimer (tickTimerId);

    // The look-and-feel installed on this host belongs to the content, which goes first.
    setLookAndFeel (nullptr);
    closeFunction = nullptr;
    content.reset();
}

void EmbeddedDialogHost::requestCloseAsync (int resultCode)
{
    // The lambda captures a copy of the function, not the host, so it can still run after the host
    // is deleted. Posting also lets keyPressed() return before the dialog starts to close.
    juce::MessageManager::callAsync ([close = closeFunction, resultCode]
                                     {
        if (close)
            close (resultCode); });
}

bool EmbeddedDialogHost::keyPressed (const juce::KeyPress& key)
{
    // While closing, keys are swallowed so that they do not travel on to the editor.
    if (closing)
        return true;

    int resultCode = 0;

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        resultCode = 0;
    }
    else if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        if (content == nullptr)
            return false;

        const auto mods = key.getModifiers();

        if (! (content->handleReturnKey() || mods.isCtrlDown() || mods.isCommandDown()))
            return false;

        resultCode = 1;
    }
    else
    {
        return false;
    }

    if (closeFunction)
        requestCloseAsync (resultCode);

    return true;
}

void EmbeddedDialogHost::resized()
{
    if (auto* layer = getChildComponent (0))
        layer->setBounds (getLocalBounds());

    if (content == nullptr)
        return;

    // The content keeps its own size; an unsized one gets the default.
    const auto w = content->getWidth() < 1 ? defaultContentWidth : content->getWidth();
    const auto h = content->getHeight() < 1 ? defaultContentHeight : content->getHeight();
    // A 480 px content in a 1000 px editor starts at 260; in a 400 px editor it starts at -40 and
    // overhangs both sides equally.
    content->setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
}

void EmbeddedDialogHost::timerCallback (int)
{
    if (content != nullptr)
        content->tick (tickClock());
}

} // namespace ZovDialog
