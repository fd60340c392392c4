#include "../support/ParameterEventLog.h"
#include "PluginHost.h"

// These tests find the plug-in's window through X and drive the pointer with
// XTest: Linux only. On Windows, EditorViewTests.cpp opens the view.
#if JUCE_LINUX

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <mutex>

namespace juce
{
// One step of JUCE's Linux event loop; the host tests run on the message
// thread without modal loops, so they pump with this.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }
    return true;
}

void pumpFor (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    pumpUntil ([end] { return juce::Time::getMillisecondCounter() > end; }, ms + 1000);
}

// A host's plug-in window: a top-level window on the screen holding the view
// that the plug-in instance gives the host.
class PluginWindow
{
public:
    explicit PluginWindow (juce::AudioPluginInstance& instance)
        : editor (instance.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        frame.setBounds (100, 100, editor->getWidth(), editor->getHeight());
        frame.addAndMakeVisible (*editor);
        frame.addToDesktop (0);
        frame.setVisible (true);
    }

    ~PluginWindow()
    {
        frame.removeFromDesktop();
    }

    juce::AudioProcessorEditor* view() const
    {
        return editor.get();
    }

    // The X window of the frame, under which the plug-in makes its own.
    ::Window nativeWindow() const
    {
        auto* peer = frame.getPeer();
        return peer != nullptr ? (::Window) peer->getNativeHandle() : 0;
    }

private:
    juce::Component frame;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// An X connection of the test's own: it finds the plug-in's window and moves
// the pointer and presses buttons through XTest, as a user at the screen would.
class Screen
{
public:
    Screen()
        : display (openDisplay())
    {
    }

    ~Screen()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const
    {
        return display != nullptr;
    }

    bool hasXTest() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return XTestQueryExtension (display, &event, &error, &major, &minor) != 0;
    }

    // The deepest mapped window of the given size under the given one: the
    // plug-in's own window inside the host's embedding window.
    ::Window deepestChildOfSize (::Window parent, int width, int height) const
    {
        ::Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, parent, &root, &up, &children, &count) == 0)
            return 0;

        ::Window found = 0;
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XWindowAttributes a {};
            if (XGetWindowAttributes (display, children[i], &a) == 0 || a.map_state != IsViewable)
                continue;
            found = deepestChildOfSize (children[i], width, height);
            if (found == 0 && a.width == width && a.height == height)
                found = children[i];
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }

    bool exists (::Window w) const
    {
        XSync (display, False);
        XWindowAttributes a {};
        return XGetWindowAttributes (display, w, &a) != 0;
    }

    juce::Rectangle<int> geometryOnScreen (::Window w) const
    {
        XWindowAttributes a {};
        XGetWindowAttributes (display, w, &a);
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, w, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y, a.width, a.height };
    }

    void moveTo (juce::Point<int> p) const
    {
        XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
        XFlush (display);
    }

    void button (bool down) const
    {
        XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
        XFlush (display);
    }

private:
    // A busy X server can turn a connection away for a moment (seen under the
    // sanitizers with every core loaded); a user's second try would get in.
    static Display* openDisplay()
    {
        for (int attempt = 0; attempt < 40; ++attempt)
        {
            if (auto* d = XOpenDisplay (nullptr))
                return d;
            juce::Thread::sleep (50);
        }
        return nullptr;
    }

    Display* display;
};

constexpr int editorWidth = 480;
constexpr int editorHeight = 260;
// The DECAY knob's centre in the editor: knob at (179, 76), rotary centre (60, 77).
const juce::Point<int> decayKnobCentre (179 + 60, 76 + 77);

class HostedEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (screen.isOpen()) << "needs an X display (run under xvfb-run)";
        instance = PluginHost::create();
        ASSERT_NE (instance, nullptr);
        decay = PluginHost::findParameter (*instance, "Decay");
        ASSERT_NE (decay, nullptr);
    }

    void TearDown() override
    {
        instance.reset();
    }

    // Opens the view in a window and waits for the plug-in to show its own.
    ::Window open (std::unique_ptr<PluginWindow>& window)
    {
        window = std::make_unique<PluginWindow> (*instance);
        if (window->view() == nullptr)
            return 0;

        ::Window plugin = 0;
        pumpUntil (
            [&]
            {
                const auto host = window->nativeWindow();
                plugin = host != 0 ? screen.deepestChildOfSize (host, editorWidth, editorHeight) : 0;
                return plugin != 0;
            });
        pumpFor (200);
        return plugin;
    }

    // Presses on the DECAY knob, drags up by the given distance and releases.
    void dragDecayUp (::Window plugin, int upPx)
    {
        const auto origin = screen.geometryOnScreen (plugin).getPosition();
        const auto press = origin + decayKnobCentre;
        screen.moveTo (press);
        pumpFor (100);
        screen.button (true);
        pumpFor (100);
        constexpr int steps = 5;
        for (int i = 1; i <= steps; ++i)
        {
            screen.moveTo (press.translated (0, -upPx * i / steps));
            pumpFor (50);
        }
        screen.button (false);
        pumpFor (200);
    }

    Screen screen;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioProcessorParameter* decay = nullptr;
};
} // namespace

TEST_F (HostedEditor, OpensAtItsFixedSizeAndKeepsItWhenTheHostResizes)
{
    EXPECT_TRUE (instance->hasEditor());

    std::unique_ptr<PluginWindow> window;
    const auto plugin = open (window);
    ASSERT_NE (window->view(), nullptr);
    ASSERT_NE (plugin, (::Window) 0);

    EXPECT_EQ (window->view()->getWidth(), editorWidth);
    EXPECT_EQ (window->view()->getHeight(), editorHeight);
    EXPECT_FALSE (window->view()->isResizable());
    EXPECT_EQ (screen.geometryOnScreen (plugin).getWidth(), editorWidth);
    EXPECT_EQ (screen.geometryOnScreen (plugin).getHeight(), editorHeight);

    // The host asks for another size; the view answers with its own, and the
    // area holding the plug-in's window stays 480 x 260.
    window->view()->setSize (640, 400);
    pumpFor (200);
    ASSERT_GT (window->view()->getNumChildComponents(), 0);
    EXPECT_EQ (window->view()->getChildComponent (0)->getWidth(), editorWidth);
    EXPECT_EQ (window->view()->getChildComponent (0)->getHeight(), editorHeight);
    EXPECT_EQ (screen.geometryOnScreen (plugin).getWidth(), editorWidth);
    EXPECT_EQ (screen.geometryOnScreen (plugin).getHeight(), editorHeight);
}

TEST_F (HostedEditor, KnobDragReachesTheHostAsOneGesture)
{
    ASSERT_TRUE (screen.hasXTest());
    std::unique_ptr<PluginWindow> window;
    const auto plugin = open (window);
    ASSERT_NE (plugin, (::Window) 0);

    ParameterEventLog log (*decay);
    dragDecayUp (plugin, 50);
    const auto events = log.take();

    ASSERT_GE (events.size(), 3u) << juce::StringArray (events.data(), (int) events.size()).joinIntoString (", ");
    EXPECT_EQ (events.front(), "begin");
    EXPECT_EQ (events.back(), "end");
    for (size_t i = 1; i + 1 < events.size(); ++i)
        EXPECT_TRUE (events[i].startsWith ("value ")) << events[i];

    // 50 px up is a fifth of the knob's range.
    EXPECT_NEAR (decay->getValue(), decay->getDefaultValue() + 0.2f, 0.005f);
}

TEST_F (HostedEditor, ReopenedEditorStartsFromTheCurrentValue)
{
    ASSERT_TRUE (screen.hasXTest());
    {
        std::unique_ptr<PluginWindow> window;
        ASSERT_NE (open (window), (::Window) 0);
    }
    pumpFor (100);
    EXPECT_EQ (instance->getActiveEditor(), nullptr);

    // Automation while the window is closed.
    decay->setValueNotifyingHost (0.1f);
    pumpFor (100);

    std::unique_ptr<PluginWindow> window;
    const auto plugin = open (window);
    ASSERT_NE (plugin, (::Window) 0);

    // A drag of 25 px moves a tenth of the range from where the knob stands:
    // from 0.1 when it shows the current value, not from the default.
    ParameterEventLog log (*decay);
    dragDecayUp (plugin, 25);
    EXPECT_NEAR (decay->getValue(), 0.2f, 0.005f);
    EXPECT_EQ (log.take().front(), "begin");
}

TEST_F (HostedEditor, ClosingTheViewDestroysTheEditorBeforeTheProcessor)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<PluginWindow> window;
        const auto plugin = open (window);
        ASSERT_NE (plugin, (::Window) 0);
        EXPECT_EQ (instance->getActiveEditor(), window->view());
        EXPECT_TRUE (screen.exists (plugin));

        // Closing the view takes the plug-in's editor and its window away
        // while the processor lives on.
        window.reset();
        pumpFor (100);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
        EXPECT_FALSE (screen.exists (plugin));
        EXPECT_EQ (decay->getText (0.5f, 64), "215.6");
    }

    // The processor goes last, with no view left open.
    instance.reset();
    pumpFor (100);
}

#endif
