#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#if JUCE_LINUX
#include <X11/Xlib.h>

namespace
{
// Under a bare X server there is no window manager, and JUCE asks for atoms
// that do not exist; Xlib's default handler would end the process.
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace
#endif

int main (int argc, char** argv)
{
#if JUCE_LINUX
    XSetErrorHandler (ignoreXErrors);
#endif
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
