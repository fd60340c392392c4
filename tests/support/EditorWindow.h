#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace testsupport
{
// A host's plug-in window: a top-level window on the desktop holding the view
// (editor) that the processor gives the host. As a host does, it closes the
// view before the window goes.
class EditorWindow
{
public:
    explicit EditorWindow (juce::AudioProcessor& processor);
    ~EditorWindow();

    EditorWindow (const EditorWindow&) = delete;
    EditorWindow& operator= (const EditorWindow&) = delete;

    // The open view, or nullptr when the processor gave none or it was closed.
    juce::AudioProcessorEditor* view() const;

    // Closes the view while the window stays on the desktop.
    void closeView();

    // The window's native handle (an X window on Linux), or nullptr when it is
    // not on the desktop.
    void* nativeHandle() const;

private:
    juce::Component frame;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace testsupport
