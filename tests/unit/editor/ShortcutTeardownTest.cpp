#include "EditorParts.h"
#include "EditorTestSupport.h"

#include <atomic>
#include <thread>

namespace
{
using namespace korva::editortest;
using namespace korva::editorparts;
using korva::test::pumpMessagesUntil;

/*  Two instances of the plug-in in one host: one editor is closed on a host thread while
    the user keeps clicking SHORTCUTS in the other, whose toggle walks the subscription
    list and restyles every other open editor. The closing editor must leave the list
    before the walk can reach a half-destroyed editor (run under ThreadSanitizer by the
    shortcuts stage). */
TEST (EditorShortcutTeardown, ClosingOnAHostThreadWhileAnotherEditorTogglesShortcuts)
{
    const ScopedFreshHome home;
    std::unique_ptr<KorvaAudioProcessor> closingProcessor, stayingProcessor;

    {
        const ScopedWrapperType vst3 (juce::AudioProcessor::wrapperType_VST3);
        closingProcessor = std::make_unique<KorvaAudioProcessor>();
        stayingProcessor = std::make_unique<KorvaAudioProcessor>();
    }

    auto staying = std::make_unique<KorvaAudioProcessorEditor> (*stayingProcessor);

    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE (round);
        auto closing = std::make_unique<KorvaAudioProcessorEditor> (*closingProcessor);
        std::atomic<bool> closed { false };

        std::thread hostThread ([&]
                                {
            closing.reset();
            closed = true; });

        int clicks = 0;
        const bool finished = pumpMessagesUntil ([&]
                                                 {
            staying->buttonClicked (&shortcutsButton (*staying));
            ++clicks;
            return closed.load(); },
                                                 20000);

        hostThread.join();
        ASSERT_TRUE (finished);
        EXPECT_GT (clicks, 0);
    }

    // Both switches carry the last toggle, marked as set by the editor; the staying
    // editor's button shows it.
    const auto flags = stayingProcessor->getUiShortcutsFlags();
    EXPECT_EQ (flags & 2, 2);
    EXPECT_EQ (shortcutsButton (*staying).getToggleState(), (flags & 1) != 0);

    staying.reset();
    korva::test::pumpMessagesFor (20);
}
} // namespace
