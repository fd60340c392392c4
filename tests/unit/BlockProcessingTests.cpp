/*
 * Checks the processor's block processing bit for bit against a reference built directly from an
 * OnsetDetector and a HitVoicePool. Rig prepares a processor with a bus layout and settings, then
 * feeds a whole signal through processBlock in fixed-size blocks. referenceHits runs the detector
 * and pool sample by sample on a mono detector input, and expectDryPlusHits requires every output
 * channel to equal its input plus those hits exactly. PausingBlock, the global pauseState and the
 * SIGSEGV handler waitWhilePaused freeze a block partway through so another thread can act at a
 * known point. The calls go in order: construct, check isReady, process alongside waitUntilPaused
 * and resume, then output.
 */
#include "BrindlecotAudioProcessor.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <thread>
#include <vector>
#include <xmmintrin.h>

namespace
{
using Signal = std::vector<std::vector<float>>; // [channel][sample]

// Plain values in each parameter's own units (Decay in milliseconds); setParameter converts them
// to normalised form.
struct Settings
{
    float material = 0.5f;
    float decayMs = 250.0f;
    float sensitivity = 0.5f;
};

// Goes through the parameter's own range conversion, so limits and snapping apply as they would
// for a host value; the ASSERT only returns from this helper, not from the calling test.
void setParameter (BrindlecotAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

struct Rig
{
    BrindlecotAudioProcessor processor;

    // Any count other than 1 asks for stereo, on both the input and output bus; a refused layout
    // is reported but construction carries on to prepareToPlay.
    explicit Rig (int numChannels, double rate = 44100.0, Settings s = {})
    {
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        EXPECT_TRUE (processor.setBusesLayout ({ { set }, { set } }));
        setParameter (processor, "MATERIAL", s.material);
        setParameter (processor, "DECAY", s.decayMs);
        setParameter (processor, "SENSITIVITY", s.sensitivity);
        processor.prepareToPlay (rate, 512);
    }

    // The parameter values as the processor holds them (Decay snaps to its 0.1 ms steps).
    Settings settings()
    {
        return { rawValue ("MATERIAL"), rawValue ("DECAY"), rawValue ("SENSITIVITY") };
    }

    // Reads the same atomic the audio thread reads; a missing id records a non-fatal failure and
    // yields NaN, so any comparison built on it fails too.
    float rawValue (const char* id)
    {
        if (const auto* value = processor.parameters.getRawParameterValue (id))
            return value->load();
        ADD_FAILURE() << "no parameter " << id;
        return std::numeric_limits<float>::quiet_NaN();
    }

    // Processes the signal in blocks of blockSize and returns the output.
    Signal run (const Signal& input, int blockSize = 512)
    {
        // Every channel is taken to be as long as channel 0; output starts as a copy of input so
        // its shape matches, and each block overwrites its own span.
        const auto numChannels = static_cast<int> (input.size());
        const auto length = input.empty() ? 0 : static_cast<int> (input[0].size());
        Signal output = input;
        juce::MidiBuffer midi;

        // The last block is shorter when blockSize does not divide the length: 44100 samples in
        // blocks of 512 end with 44100 - 86 * 512 = 68 samples.
        for (int start = 0; start < length; start += blockSize)
        {
            const int n = std::min (blockSize, length - start);
            // A fresh buffer of exactly n samples per block, so processBlock is told the true
            // length of each block.
            juce::AudioBuffer<float> buffer (numChannels, n);
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.copyFrom (ch, 0, input[static_cast<size_t> (ch)].data() + start, n);

            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < numChannels; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n,
                           output[static_cast<size_t> (ch)].begin() + start);
        }
        return output;
    }
};

// Zero before from and height from there on; from = 0 gives a signal that is loud from its first
// sample, and from >= length gives silence.
std::vector<float> step (int length, int from, float height)
{
    std::vector<float> s (static_cast<size_t> (length), 0.0f);
    for (int i = from; i < length; ++i)
        s[static_cast<size_t> (i)] = height;
    return s;
}

// The hits for a mono detector input, from a detector and a pool of their own.
std::vector<float> referenceHits (const std::vector<float>& detectorInput, double rate, Settings s = {})
{
    // Denormals are flushed for the reference too, so the decaying tails of the hits are computed
    // the same way the bit-exact comparisons expect.
    const juce::ScopedNoDenormals noDenormals;
    OnsetDetector detector;
    HitVoicePool pool;
    detector.prepare (rate);
    pool.prepare (rate);
    // Sensitivity is fixed for the whole run, so the thresholds are worked out once.
    const auto thresholds = OnsetDetector::thresholdsFor (s.sensitivity);

    std::vector<float> hits;
    for (const float x : detectorInput)
    {
        // The detector gets the rectified sample; starting the voice before renderSample lets a
        // hit sound from its onset sample itself, and rendering every sample gives one hit value
        // per input sample.
        const auto onset = detector.process (std::abs (x), thresholds);
        if (onset.fired)
            pool.startVoice (s.material, s.decayMs, onset.level);
        hits.push_back (pool.renderSample());
    }
    return hits;
}

// Returns the earliest sample index at which any channel differs, -1 when the signals match, and 0
// with a recorded failure when their shapes differ; a ragged signal counts as a different shape.
int firstDifference (const Signal& a, const Signal& b)
{
    const auto sameShape = [&]
    {
        if (a.size() != b.size())
            return false;
        for (size_t ch = 0; ch < a.size(); ++ch)
            if (a[ch].size() != a[0].size() || b[ch].size() != a[0].size())
                return false;
        return true;
    };
    if (!sameShape())
    {
        ADD_FAILURE() << "signals of different shapes";
        return 0;
    }
    if (a.empty())
        return -1;

    // Sample-major order, so the index is the first moment any channel differs; exact != means a
    // NaN at a position always counts as a difference.
    for (size_t i = 0; i < a[0].size(); ++i)
        for (size_t ch = 0; ch < a.size(); ++ch)
            if (a[ch][i] != b[ch][i])
                return static_cast<int> (i);
    return -1;
}

// Expects output == input + hits on every channel, to the bit.
void expectDryPlusHits (const Signal& input, const Signal& output, const std::vector<float>& hits)
{
    ASSERT_EQ (output.size(), input.size());
    for (size_t ch = 0; ch < input.size(); ++ch)
    {
        ASSERT_EQ (input[ch].size(), hits.size()) << "channel " << ch;
        ASSERT_EQ (output[ch].size(), hits.size()) << "channel " << ch;
    }

    for (size_t ch = 0; ch < input.size(); ++ch)
        for (size_t i = 0; i < hits.size(); ++i)
            ASSERT_EQ (output[ch][i], input[ch][i] + hits[i]) << "channel " << ch << " sample " << i;
}

using SignalAction = struct sigaction;

// What the fault handler of a PausingBlock shares with the test; a signal
// handler reaches only globals.
struct PauseState
{
    // Start of the page that has been made inaccessible, or null when no pause is armed; atomic
    // because the audio thread reads it inside the handler while the test thread writes it.
    std::atomic<char*> closedPage { nullptr };
    // Set before closedPage is published, so the handler never measures the page with a stale
    // size.
    std::size_t pageBytes = 0;
    // Set by the handler once the processing thread has hit the closed page.
    std::atomic<bool> reached { false };
    // Set by resume(); the handler spins until it is true.
    std::atomic<bool> resumed { false };
    // Whatever SIGSEGV handler was installed before; restored by the destructor and on a fault
    // outside the page.
    SignalAction previousHandler {};
};
// A single global, so only one PausingBlock can be armed at a time.
PauseState pauseState;

// Runs on the thread that faulted. For an address inside the closed page it marks reached and
// spins until resumed; on return the faulting access is retried, and resume() has reopened the
// page before setting resumed, so the retry succeeds.
void waitWhilePaused (int, siginfo_t* info, void*)
{
    auto* const address = static_cast<char*> (info->si_addr);
    auto* const page = pauseState.closedPage.load();
    if (page == nullptr || address < page || address >= page + pauseState.pageBytes)
    {
        // Some other fault: the access faults again, under the handler from before.
        sigaction (SIGSEGV, &pauseState.previousHandler, nullptr);
        return;
    }

    pauseState.reached = true;
    while (!pauseState.resumed)
        std::this_thread::yield();
}

// One block of audio in pages of its own, in which the page that starts at
// pauseSample() of channel 0 is closed. Processing faults there, inside the
// block's sample loop and so after the block has read its parameters, and
// waits in the fault handler until resume() opens the page: whatever another
// thread does between waitUntilPaused() and resume() happens while the block
// is provably running, whatever the scheduler does.
class PausingBlock
{
public:
    // Each channel gets a whole number of pages, so channel 0's closed page holds no other
    // channel's samples, and the pause point is rounded up to a page boundary: with 4096-byte
    // pages (1024 floats) a request of 11025 becomes 11264.
    PausingBlock (const Signal& input, int pauseAtOrAfter)
        : numChannels (static_cast<int> (input.size()))
        , numSamples (input.empty() ? 0 : static_cast<int> (input[0].size()))
    {
        const auto pageBytes = static_cast<std::size_t> (sysconf (_SC_PAGESIZE));
        const auto samplesPerPage = static_cast<int> (pageBytes / sizeof (float));
        // Rounds a channel up to whole pages: 44100 floats are 176400 bytes, which take 44 pages,
        // or 180224 bytes.
        const auto channelBytes =
            (static_cast<std::size_t> (numSamples) * sizeof (float) + pageBytes - 1) / pageBytes * pageBytes;
        pauseAt = (pauseAtOrAfter + samplesPerPage - 1) / samplesPerPage * samplesPerPage;

        // With no sample at or after the rounded pause point, or a failed mapping, the block stays
        // unarmed and isReady() reports false.
        if (numSamples == 0 || pauseAt >= numSamples)
            return;
        mappedBytes = channelBytes * input.size();
        // An anonymous private mapping is page-aligned and zero-filled, so the closed page lines
        // up with a page boundary and each channel's padding past numSamples reads as zero.
        void* const mapped = mmap (nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return;
        memory = static_cast<char*> (mapped);

        for (size_t ch = 0; ch < input.size(); ++ch)
        {
            auto* const channel = reinterpret_cast<float*> (memory + ch * channelBytes);
            std::copy (input[ch].begin(), input[ch].end(), channel);
            channels.push_back (channel);
        }

        // The shared state is reset before the handler goes in, and closedPage is published only
        // after the page really is protected, so the handler never sees a half-armed pause.
        pauseState.pageBytes = pageBytes;
        pauseState.reached = false;
        pauseState.resumed = false;
        SignalAction handler {};
        handler.sa_sigaction = waitWhilePaused;
        handler.sa_flags = SA_SIGINFO;
        sigemptyset (&handler.sa_mask);
        handlerInstalled = sigaction (SIGSEGV, &handler, &pauseState.previousHandler) == 0;

        // Channel 0 starts on a page boundary and pauseAt is a multiple of the samples per page,
        // so this address is page-aligned as mprotect requires.
        auto* const page = reinterpret_cast<char*> (channels[0] + pauseAt);
        if (handlerInstalled && mprotect (page, pageBytes, PROT_NONE) == 0)
            pauseState.closedPage = page;
    }

    // Reopens the page and frees any spinning thread before restoring the old handler and
    // unmapping, so a paused access never resumes into unmapped memory or under the default
    // SIGSEGV action.
    ~PausingBlock()
    {
        resume();
        pauseState.closedPage = nullptr;
        if (handlerInstalled)
            sigaction (SIGSEGV, &pauseState.previousHandler, nullptr);
        if (memory != nullptr)
            munmap (memory, mappedBytes);
    }

    PausingBlock (const PausingBlock&) = delete;
    PausingBlock& operator= (const PausingBlock&) = delete;

    bool isReady() const
    {
        return pauseState.closedPage != nullptr;
    }
    int pauseSample() const
    {
        return pauseAt;
    }
    bool wasPaused() const
    {
        return pauseState.reached;
    }

    // Processes the block; it returns once resume() has let it go on.
    void process (juce::AudioProcessor& processor)
    {
        // The buffer points at the mapped channels instead of copying them, so the processor reads
        // and writes the guarded memory in place.
        juce::AudioBuffer<float> buffer (channels.data(), numChannels, numSamples);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        // Set only after processBlock returns, which lets waitUntilPaused stop waiting when the
        // block never reached the closed page.
        ended = true;
    }

    // On another thread: waits until the block is paused (true) or has ended
    // without ever reaching the closed page (false).
    bool waitUntilPaused() const
    {
        // Spins rather than blocks; false means processing finished without touching the page.
        while (!pauseState.reached && !ended)
            std::this_thread::yield();
        return pauseState.reached;
    }

    // Opening the page before setting resumed is what lets the retried access succeed; with no
    // page armed it only sets resumed.
    void resume()
    {
        if (auto* const page = pauseState.closedPage.load())
            mprotect (page, pauseState.pageBytes, PROT_READ | PROT_WRITE);
        pauseState.resumed = true;
    }

    // Call after process() and resume().
    Signal output() const
    {
        Signal out;
        for (auto* const channel : channels)
            out.emplace_back (channel, channel + numSamples);
        return out;
    }

private:
    int numChannels;
    int numSamples;
    // First sample of the closed page, a multiple of the samples per page.
    int pauseAt = 0;
    std::size_t mappedBytes = 0;
    char* memory = nullptr;
    bool handlerInstalled = false;
    std::vector<float*> channels;
    // Atomic because process() and waitUntilPaused() run on different threads.
    std::atomic<bool> ended { false };
};
} // namespace

// A unit step at 441-sample blocks must change the output first at sample 6, and the SSE control
// register (rounding and denormal modes) must be the same after processing as before, so the
// processor restores any mode it sets.
TEST (BlockProcessing, StepStartsAHitAtTheOnsetSampleOnEveryChannel)
{
    constexpr int length = 44100;
    const Signal input { step (length, 0, 1.0f), step (length, 0, 1.0f) };

    Rig rig (2);
    const auto modeBefore = _mm_getcsr();
    const auto output = rig.run (input, 441);
    EXPECT_EQ (_mm_getcsr(), modeBefore);

    EXPECT_EQ (firstDifference (input, output), 6);
    // The channels are equal, so channel 0 serves as the detector input for the reference.
    expectDryPlusHits (input, output, referenceHits (input[0], 44100.0));
}

// Detection hears the mean of the channels: 0.8 against silence averages back to 0.4, 0.4 against
// silence gives 0.2, and 0.4 against -0.4 cancels to 0.
TEST (BlockProcessing, ChannelsAreAveragedForDetection)
{
    constexpr int length = 8192;
    const auto s = step (length, 100, 0.4f);
    const auto doubled = step (length, 100, 0.8f);
    const auto inverted = step (length, 100, -0.4f);
    const std::vector<float> silence (length, 0.0f);
    const auto monoHits = referenceHits (s, 44100.0);
    // The onset sample is taken from the mono reference rather than written in, so the cases check
    // agreement with the detector and not a fixed number.
    const auto onset = static_cast<int> (
        std::find_if (monoHits.begin(), monoHits.end(), [] (float h) { return h != 0.0f; }) - monoHits.begin());
    ASSERT_LT (onset, length);

    struct Case
    {
        const char* name;
        Signal input;
        bool hits;
    };
    const Case cases[] = {
        { "mono", { s }, true },
        { "stereo, same on both", { s, s }, true },
        { "stereo, twice as loud on one channel", { doubled, silence }, true },
        { "stereo, on one channel only", { s, silence }, false }, // counts at half: 0.2 < 0.26
        { "stereo, opposite phase", { s, inverted }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (static_cast<int> (c.input.size()));
        const auto output = rig.run (c.input);
        if (c.hits)
        {
            EXPECT_EQ (firstDifference (c.input, output), onset);
            // Each hitting case must reproduce the mono hits exactly, which holds because each of
            // its averages is exactly 0.4.
            expectDryPlusHits (c.input, output, monoHits);
        }
        else
        {
            EXPECT_EQ (firstDifference (c.input, output), -1);
        }
    }
}

// Zero-length blocks must not disturb any state: two halves, each run after an empty block, must
// give the same output as one uninterrupted run.
TEST (BlockProcessing, EmptyBlocksChangeNothing)
{
    constexpr int length = 4096;
    const Signal input { step (length, 10, 0.9f), step (length, 10, 0.9f) };

    Rig reference (2), rig (2);
    const auto expected = reference.run (input, 256);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    Signal output;
    for (int part = 0; part < 2; ++part)
    {
        rig.processor.processBlock (empty, midi);
        // Each half is 2048 samples, which 256 divides, so every block boundary falls where it
        // does in the reference run.
        const Signal half { std::vector<float> (input[0].begin() + part * 2048, input[0].begin() + (part + 1) * 2048),
                            std::vector<float> (input[1].begin() + part * 2048, input[1].begin() + (part + 1) * 2048) };
        const auto out = rig.run (half, 256);
        if (part == 0)
            output = out;
        else
            for (size_t ch = 0; ch < 2; ++ch)
                output[ch].insert (output[ch].end(), out[ch].begin(), out[ch].end());
    }

    EXPECT_EQ (firstDifference (expected, output), -1);
}

// Both rigs start a hit before the gap, so if the channelless buffer moved time on differently,
// the hit's later decay in the quiet tail would differ between them.
TEST (BlockProcessing, BufferWithoutChannelsStillAdvancesTime)
{
    const Signal onset { step (1000, 0, 1.0f), step (1000, 0, 1.0f) };
    const Signal quiet { std::vector<float> (3000, 0.0f), std::vector<float> (3000, 0.0f) };

    // The reference hears 1000 silent samples where the other gets a buffer without channels.
    Rig reference (2), rig (2);
    reference.run (onset);
    rig.run (onset);

    reference.run ({ std::vector<float> (1000, 0.0f), std::vector<float> (1000, 0.0f) });
    juce::AudioBuffer<float> noChannels (0, 1000);
    juce::MidiBuffer midi;
    rig.processor.processBlock (noChannels, midi);

    const auto expected = reference.run (quiet);
    const auto output = rig.run (quiet);
    EXPECT_NE (firstDifference (quiet, expected), -1); // the hit is still sounding
    EXPECT_EQ (firstDifference (expected, output), -1);
}

TEST (BlockProcessing, ParameterChangeWithinABlockAppliesFromTheNextBlock)
{
    // Two blocks of a second: the first with onsets at its start and in its
    // middle, the second with one at its start. Another thread moves Material
    // while the first block is paused between its two onsets: both of that
    // block's hits keep the Material the block started with, and the next
    // block takes the new one.
    constexpr double rate = 44100.0;
    constexpr int blockLength = 44100;
    constexpr int middleOnset = blockLength / 2;
    std::vector<float> mono (2 * blockLength, 0.0f);
    // Three 441-sample bursts of 1.0 at samples 0, 22050 and 44100; the last one starts the second
    // block.
    for (const int onset : { 0, middleOnset, blockLength })
        for (int i = 0; i < 441; ++i)
            mono[static_cast<size_t> (onset + i)] = 1.0f;

    Rig rig (2, rate, { 0.5f, 250.0f, 0.5f });
    // The raw atomic is written directly, so the change reaches the audio thread with no host
    // notification and no message-thread step.
    auto* const material = rig.processor.parameters.getRawParameterValue ("MATERIAL");
    ASSERT_NE (material, nullptr);
    // Read back from the rig so the reference uses the values the processor actually holds.
    const auto oldSettings = rig.settings();
    auto newSettings = oldSettings;
    newSettings.material = 1.0f;

    // The whole signal with every hit in the old and in the new Material; by
    // the second block the first block's hits have died away.
    const auto hitsOld = referenceHits (mono, rate, oldSettings);
    const auto hitsNew = referenceHits (mono, rate, newSettings);
    const auto firstHalf = [] (const std::vector<float>& v)
    { return std::vector<float> (v.begin(), v.begin() + blockLength); };
    const auto secondHalf = [] (const std::vector<float>& v)
    { return std::vector<float> (v.begin() + blockLength, v.end()); };
    // The middle onset's hit differs between the two, so a change applied
    // within the first block would show.
    ASSERT_FALSE (
        std::equal (hitsOld.begin() + middleOnset, hitsOld.begin() + blockLength, hitsNew.begin() + middleOnset));

    const Signal firstInput { firstHalf (mono), firstHalf (mono) };
    // The pause is requested halfway to the middle onset, and rounding it up to a page must still
    // leave it before 22050, which the ASSERT_LT checks.
    PausingBlock first (firstInput, middleOnset / 2);
    ASSERT_TRUE (first.isReady());
    ASSERT_LT (first.pauseSample(), middleOnset);

    // Material changes only if the block really paused; resume() is called in every case, which
    // also releases the block if it paused.
    std::thread mover (
        [&]
        {
            if (first.waitUntilPaused())
                material->store (newSettings.material);
            first.resume();
        });
    // Runs on this thread and returns only once the mover has called resume().
    first.process (rig.processor);
    mover.join();
    ASSERT_TRUE (first.wasPaused()) << "the first block never reached sample " << first.pauseSample();

    {
        SCOPED_TRACE ("first block: the Material it started with");
        expectDryPlusHits (firstInput, first.output(), firstHalf (hitsOld));
    }

    const Signal secondInput { secondHalf (mono), secondHalf (mono) };
    SCOPED_TRACE ("second block: the new Material");
    // The second block is processed as one 44100-sample block, matching the first.
    expectDryPlusHits (secondInput, rig.run (secondInput, blockLength), secondHalf (hitsNew));
}

// Extreme Decay values (10 and 1500 ms), a range of Materials and a 48 kHz rate all have to reach
// the hits; the reference takes rig.settings(), not s, so it sees the values the processor holds.
TEST (BlockProcessing, SettingsReachTheHits)
{
    constexpr int length = 22050;
    const auto mono = step (length, 50, 0.3f);

    const Settings cases[] = {
        { 0.0f, 10.0f, 0.5f },
        { 1.0f, 1500.0f, 0.5f },
        { 0.3f, 100.0f, 1.0f },
        { 0.5f, 250.0f, 0.0f }, // 0.3 stays below the 0.5 threshold: no hit
    };

    for (const auto& s : cases)
    {
        SCOPED_TRACE ("material " + std::to_string (s.material) + " decay " + std::to_string (s.decayMs) +
                      " sensitivity " + std::to_string (s.sensitivity));
        Rig rig (1, 48000.0, s);
        const Signal input { mono };
        const auto output = rig.run (input, 300);
        expectDryPlusHits (input, output, referenceHits (mono, 48000.0, rig.settings()));
    }
}

// NaN at sample 100 on the left and infinity at 200 on the right must pass through untouched, the
// right channel at 100 must stay 0 so nothing spreads across channels, and every other sample must
// match a clean step's hits, so the bad values leave the detection state unharmed.
TEST (BlockProcessing, NonFiniteInputPassesThroughAndDetectionCarriesOn)
{
    constexpr int length = 44100;
    auto left = step (length, 30000, 1.0f);
    auto right = left;
    left[100] = std::numeric_limits<float>::quiet_NaN();
    right[200] = std::numeric_limits<float>::infinity();

    Rig rig (2);
    const auto output = rig.run ({ left, right });

    EXPECT_TRUE (std::isnan (output[0][100]));
    EXPECT_TRUE (std::isinf (output[1][200]));
    EXPECT_EQ (output[1][100], 0.0f);

    // No hit before the step, the step's hit where a clean signal has it.
    auto clean = step (length, 30000, 1.0f);
    const auto hits = referenceHits (clean, 44100.0);
    for (size_t i = 0; i < static_cast<size_t> (length); ++i)
    {
        if (i == 100 || i == 200)
            continue;
        ASSERT_EQ (output[0][i], left[i] + hits[i]) << i;
        ASSERT_EQ (output[1][i], right[i] + hits[i]) << i;
    }
    // Guards against a vacuous pass: the clean step at 30000 does produce a hit, six samples
    // later.
    EXPECT_NE (hits[30006], 0.0f);
}

// A second prepareToPlay must return the processor to its fresh state: silence while a hit was
// sounding, then the same input reproducing both the first run and a fresh rig's run bit for bit.
TEST (BlockProcessing, PrepareSilencesTheHitsAndRestartsTheNoise)
{
    const Signal input { step (8000, 0, 1.0f), step (8000, 0, 1.0f) };
    const Signal quiet { std::vector<float> (2000, 0.0f), std::vector<float> (2000, 0.0f) };

    Rig rig (2), fresh (2);
    const auto first = rig.run (input);
    rig.processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (firstDifference (quiet, rig.run (quiet)), -1);

    rig.processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (firstDifference (first, rig.run (input)), -1);
    EXPECT_EQ (firstDifference (first, fresh.run (input)), -1);
}
