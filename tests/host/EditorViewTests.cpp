#include "PluginHost.h"

// On Windows the host's view of the editor is checked here; on Linux,
// EditorHostTests.cpp does this and more through X.
#if JUCE_WINDOWS

TEST (HostView, EditorOpensAtItsFixedSize)
{
    auto instance = PluginHost::create();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);

    EXPECT_EQ (editor->getWidth(), 480);
    EXPECT_EQ (editor->getHeight(), 260);
    EXPECT_FALSE (editor->isResizable());
}

#endif
