#include "PluginHost.h"

// The host asks for the plug-in's view and gets its fixed-size window.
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
