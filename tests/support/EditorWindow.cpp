/*
 * Wraps the processor's editor, which it owns, in a frame on the desktop sized to that editor. The
 * destructor drops the editor before taking the frame off the desktop.
 */
#include "EditorWindow.h"

namespace testsupport
{
EditorWindow::EditorWindow (juce::AudioProcessor& processor)
    : editor (processor.createEditorIfNeeded())
{
    // With no editor the frame never reaches the desktop, so nativeHandle() returns nullptr.
    if (editor == nullptr)
        return;
    frame.setBounds (100, 100, editor->getWidth(), editor->getHeight());
    frame.addAndMakeVisible (*editor);
    frame.addToDesktop (0);
    frame.setVisible (true);
}

EditorWindow::~EditorWindow()
{
    closeView();
    frame.removeFromDesktop();
}

juce::AudioProcessorEditor* EditorWindow::view() const
{
    return editor.get();
}

void EditorWindow::closeView()
{
    editor.reset();
}

void* EditorWindow::nativeHandle() const
{
    auto* peer = frame.getPeer();
    return peer != nullptr ? peer->getNativeHandle() : nullptr;
}
} // namespace testsupport
