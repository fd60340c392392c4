#include "EditorWindow.h"
#include "MessagePump.h"
#include "ParameterEventLog.h"
#include "PluginHost.h"

// These tests find the plug-in's window through X and drive the pointer with
// XTest: Linux only. On Windows, EditorViewTests.cpp opens the view.
#if JUCE_LINUX

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <vector>

namespace
{
using testsupport::EditorWindow;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;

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
    // Tries again for as long as a test waits for anything.
    static Display* openDisplay()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) testsupport::defaultTimeoutMs;
        for (;;)
        {
            if (auto* d = XOpenDisplay (nullptr))
                return d;
            if (juce::Time::getMillisecondCounter() > deadline)
                return nullptr;
            juce::Thread::sleep (50);
        }
    }

    Display* display;
};

constexpr int editorWidth = 480;
constexpr int editorHeight = 260;
// The DECAY knob's centre in the editor: knob at (179, 76), rotary centre (60, 77).
const juce::Point<int> decayKnobCentre (179 + 60, 76 + 77);

using Events = std::vector<juce::String>;

juce::String joined (const Events& events)
{
    return juce::StringArray (events.data(), (int) events.size()).joinIntoString (", ");
}

// Whether a full-scale step through the processor brings a hit out on top of it.
bool playsAHit (juce::AudioPluginInstance& instance)
{
    instance.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    bool heard = false;
    for (int block = 0; block < 4 && !heard; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 512);
        instance.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                heard = heard || buffer.getSample (ch, i) != 1.0f;
    }
    instance.releaseResources();
    return heard;
}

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

    // Opens the view in a window, waits for the plug-in to show its own window
    // in it, then for the host to have handled everything that came with it.
    ::Window open (std::unique_ptr<EditorWindow>& window)
    {
        window = std::make_unique<EditorWindow> (*instance);
        if (window->view() == nullptr)
            return 0;

        ::Window plugin = 0;
        pumpUntil (
            [&]
            {
                const auto host = (::Window) window->nativeHandle();
                plugin = host != 0 ? screen.deepestChildOfSize (host, editorWidth, editorHeight) : 0;
                return plugin != 0;
            });
        pumpUntilIdle();
        return plugin;
    }

    // Presses on the DECAY knob, drags up by the given distance in five steps
    // and releases, as a user does. After each action it waits for the host to
    // see the knob's answer (the gesture's start, a new value, the gesture's
    // end), so a busy machine only makes it slower. Returns what the host saw.
    Events dragDecayUp (::Window plugin, int upPx)
    {
        ParameterEventLog log (*decay);
        const auto seen = [&log] (const char* prefix)
        {
            const auto events = log.seen();
            return std::count_if (events.begin(), events.end(),
                                  [prefix] (const auto& e) { return e.startsWith (prefix); });
        };

        const auto press = screen.geometryOnScreen (plugin).getPosition() + decayKnobCentre;
        screen.moveTo (press);
        screen.button (true);
        bool answered = pumpUntil ([&] { return seen ("begin") > 0; });
        EXPECT_TRUE (answered) << "pressing the knob began no gesture: " << joined (log.seen());

        constexpr int steps = 5;
        for (int i = 1; i <= steps && answered; ++i)
        {
            const auto valuesBefore = seen ("value");
            screen.moveTo (press.translated (0, -upPx * i / steps));
            answered = pumpUntil ([&] { return seen ("value") > valuesBefore; });
            EXPECT_TRUE (answered) << "step " << i << " of the drag sent no value: " << joined (log.seen());
        }

        // Released in any case: the pointer is shared with the tests that follow.
        screen.button (false);
        EXPECT_TRUE (pumpUntil ([&] { return seen ("end") > 0; }))
            << "releasing the knob did not end the gesture: " << joined (log.seen());
        return log.take();
    }

    Screen screen;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioProcessorParameter* decay = nullptr;
};
} // namespace

TEST_F (HostedEditor, OpensAtItsFixedSizeAndKeepsItWhenTheHostResizes)
{
    EXPECT_TRUE (instance->hasEditor());

    std::unique_ptr<EditorWindow> window;
    const auto plugin = open (window);
    ASSERT_NE (window->view(), nullptr);
    ASSERT_NE (plugin, (::Window) 0);

    EXPECT_EQ (window->view()->getWidth(), editorWidth);
    EXPECT_EQ (window->view()->getHeight(), editorHeight);
    EXPECT_FALSE (window->view()->isResizable());
    EXPECT_EQ (screen.geometryOnScreen (plugin).getWidth(), editorWidth);
    EXPECT_EQ (screen.geometryOnScreen (plugin).getHeight(), editorHeight);

    // The host asks for another size; the view answers with its own, and the
    // area holding the plug-in's window stays 480 x 260, on the screen too
    // once the host has handled what the resize brought.
    window->view()->setSize (640, 400);
    ASSERT_GT (window->view()->getNumChildComponents(), 0);
    EXPECT_EQ (window->view()->getChildComponent (0)->getWidth(), editorWidth);
    EXPECT_EQ (window->view()->getChildComponent (0)->getHeight(), editorHeight);
    pumpUntilIdle();
    const auto keepsItsSize = [&]
    {
        const auto onScreen = screen.geometryOnScreen (plugin);
        return onScreen.getWidth() == editorWidth && onScreen.getHeight() == editorHeight;
    };
    EXPECT_TRUE (pumpUntil (keepsItsSize)) << screen.geometryOnScreen (plugin).toString();
}

TEST_F (HostedEditor, KnobDragReachesTheHostAsOneGesture)
{
    ASSERT_TRUE (screen.hasXTest());
    std::unique_ptr<EditorWindow> window;
    const auto plugin = open (window);
    ASSERT_NE (plugin, (::Window) 0);

    const auto events = dragDecayUp (plugin, 50);

    ASSERT_GE (events.size(), 3u) << joined (events);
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
        std::unique_ptr<EditorWindow> window;
        ASSERT_NE (open (window), (::Window) 0);
    }
    EXPECT_EQ (instance->getActiveEditor(), nullptr);

    // Automation while the window is closed. On the message thread the host
    // hands it to the plug-in's controller at once.
    decay->setValueNotifyingHost (0.1f);

    std::unique_ptr<EditorWindow> window;
    const auto plugin = open (window);
    ASSERT_NE (plugin, (::Window) 0);

    // A drag of 25 px moves a tenth of the range from where the knob stands:
    // from 0.1 when it shows the current value, not from the default.
    const auto events = dragDecayUp (plugin, 25);
    EXPECT_NEAR (decay->getValue(), 0.2f, 0.005f);
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.front(), "begin");
}

TEST_F (HostedEditor, ClosingTheViewDestroysTheEditorBeforeTheProcessor)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<EditorWindow> window;
        const auto plugin = open (window);
        ASSERT_NE (plugin, (::Window) 0);
        EXPECT_EQ (instance->getActiveEditor(), window->view());
        EXPECT_TRUE (screen.exists (plugin));

        // The host closes the view and keeps its own window, as a DAW closing
        // a plug-in's editor does. The host's side of the editor goes at once;
        // the plug-in's window, which the host hands back to the root window
        // as the view goes, can then only go if the plug-in destroys its
        // editor.
        window->closeView();
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
        EXPECT_TRUE (pumpUntil ([&] { return !screen.exists (plugin); })) << "the plug-in's window outlived its view";
    }

    // The processor outlives its editors: it still answers for its parameters
    // and plays hits. The host destroys it after this test, with no view open.
    EXPECT_EQ (decay->getText (0.5f, 64), "215.6");
    EXPECT_TRUE (playsAHit (*instance)) << "no hit after the editors were closed";
}

#endif
