#include "BrindlecotAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <utility>
#include <vector>

// processBlock on stereo 512-sample blocks at 48 kHz, as a host runs it. The
// input is a loop of short bursts whose spacing sets how many voices sound.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

struct Scenario
{
    int burstPeriodSamples; // 0: silence, no onset ever
    int loopBlocks;         // the input repeats after this many blocks
    float decayMs;
    float material = 0.5f;
};

// A 2 ms burst at the start of every period: the envelope peaks near 0.49 and
// falls below the default off threshold within 80 ms, so every burst fires.
std::vector<float> makeInput (const Scenario& s)
{
    std::vector<float> input (static_cast<size_t> (s.loopBlocks * blockSize), 0.0f);

    if (s.burstPeriodSamples > 0)
        for (size_t i = 0; i < input.size(); ++i)
            if (static_cast<int> (i % static_cast<size_t> (s.burstPeriodSamples)) < 96)
                input[i] = (i % 2 == 0) ? 0.5f : -0.5f;

    return input;
}

void runScenario (benchmark::State& state, const Scenario& s)
{
    BrindlecotAudioProcessor processor;
    for (const auto& [id, value] : { std::pair { "DECAY", s.decayMs }, std::pair { "MATERIAL", s.material } })
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    processor.setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto input = makeInput (s);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    int block = 0;

    auto processNextBlock = [&]
    {
        const auto* source = input.data() + block * blockSize;
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, source, blockSize);
        processor.processBlock (buffer, midi);
        block = (block + 1) % s.loopBlocks;
    };

    // Reach the steady state (voices already sounding and being stolen) first.
    for (int i = 0; i < 3 * s.loopBlocks; ++i)
        processNextBlock();

    for (auto _ : state)
    {
        processNextBlock();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    // CPU time per sample (shown with an SI prefix, e.g. "120n" = 120 ns) and
    // seconds of audio per second of CPU (the real-time factor).
    state.counters["per_sample"] =
        benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}

// No onset: the detector runs and the pool tests its sixteen free voices.
void BM_ProcessBlock_NoVoice (benchmark::State& state)
{
    runScenario (state, { 0, 8, 250.0f });
}

// One burst every 2.048 s with a 1500 ms Decay (Material 0.5): one voice sounds 2.0 s of every 2.048 s.
void BM_ProcessBlock_OneVoice (benchmark::State& state)
{
    runScenario (state, { 98304, 192, 1500.0f });
}

// One burst every 100 ms with a 1500 ms Decay: a hit lasts 2 s, so all sixteen
// voices sound and every onset steals one.
void BM_ProcessBlock_SixteenVoices (benchmark::State& state)
{
    runScenario (state, { 4800, 150, 1500.0f });
}

// The same at Material 1, where every voice also plays its sine tone (at the
// default Material 0.5 the tone weight is 0 and the sines are skipped).
void BM_ProcessBlock_SixteenVoicesWithTone (benchmark::State& state)
{
    runScenario (state, { 4800, 150, 1500.0f, 1.0f });
}
} // namespace

BENCHMARK (BM_ProcessBlock_NoVoice);
BENCHMARK (BM_ProcessBlock_OneVoice);
BENCHMARK (BM_ProcessBlock_SixteenVoices);
BENCHMARK (BM_ProcessBlock_SixteenVoicesWithTone);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
