#include "BrindlecotAudioProcessor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// This test binary counts every heap allocation and every mutex or rwlock
// acquisition made on a thread while that thread has counting switched on:
// operator new/delete are replaced, and malloc and the pthread lock calls are
// interposed (the executable's definitions come first in symbol lookup).
namespace
{
thread_local bool countingHere = false;
std::atomic<int> allocations { 0 };
std::atomic<int> lockCalls { 0 };

void noteAllocation() noexcept
{
    if (countingHere)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

void noteLock() noexcept
{
    if (countingHere)
        lockCalls.fetch_add (1, std::memory_order_relaxed);
}

template <typename Fn>
Fn realFunction (const char* name) noexcept
{
    return reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
}

struct Counting
{
    Counting()
    {
        allocations = 0;
        lockCalls = 0;
        countingHere = true;
    }
    ~Counting()
    {
        countingHere = false;
    }
};
} // namespace

extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        *out = __libc_memalign (alignment, size);
        return *out != nullptr ? 0 : ENOMEM;
    }

    void free (void* p)
    {
        noteAllocation();
        __libc_free (p);
    }

    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        static const auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
        noteLock();
        return real (m);
    }

    int pthread_mutex_trylock (pthread_mutex_t* m)
    {
        static const auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
        noteLock();
        return real (m);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* l)
    {
        static const auto real = realFunction<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
        noteLock();
        return real (l);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* l)
    {
        static const auto real = realFunction<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
        noteLock();
        return real (l);
    }
}

void* operator new (std::size_t size)
{
    noteAllocation();
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

void operator delete (void* p) noexcept
{
    noteAllocation();
    __libc_free (p);
}

void operator delete[] (void* p) noexcept
{
    operator delete (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    operator delete (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    operator delete (p);
}

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 800;

// Bursts every 100 ms: with 1500 ms hits (2 s long) all sixteen voices sound
// and every onset steals one; after block 400 the hits are 10 ms long and die
// away between bursts, and the last 100 blocks are silent so every voice ends.
struct Scene
{
    BrindlecotAudioProcessor processor;
    std::vector<float> input = std::vector<float> (numBlocks * blockSize, 0.0f);
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    std::atomic<float>* decay = processor.parameters.getRawParameterValue ("DECAY"); // checked by the tests

    Scene()
    {
        for (int i = 0; i < (numBlocks - 100) * blockSize; ++i)
            if (i % 4800 < 96)
                input[static_cast<size_t> (i)] = (i % 2 == 0) ? 0.5f : -0.5f;
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Audio-thread work only: copying in the input, the parameter changes a
    // host delivers, and processBlock.
    float play() noexcept
    {
        float peak = 0.0f;
        for (int block = 0; block < numBlocks; ++block)
        {
            decay->store (block < 400 ? 1500.0f : 10.0f);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input.data() + block * blockSize, blockSize);
            processor.processBlock (buffer, midi);
            peak = std::max (peak, buffer.getMagnitude (0, blockSize));
        }
        return peak;
    }
};

sock_filter allow (int nr)
{
    return BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32> (nr), 0, 1);
}

// Outcome of running code in a child process that may make no system call.
enum class WithoutSystemCalls
{
    passed,
    failed,
    unavailable
};

// Runs work in a forked child under a seccomp filter that allows only exit: any
// other system call kills the child. work returns true when its own checks pass.
template <typename Work>
WithoutSystemCalls runWithoutSystemCalls (Work&& work, std::string& why)
{
    constexpr int noSeccomp = 77;
    const pid_t child = fork();
    if (child == -1)
    {
        why = "fork failed";
        return WithoutSystemCalls::failed;
    }

    if (child == 0)
    {
        sock_filter filter[] = {
            BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
            allow (SYS_exit_group),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            allow (SYS_exit),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        };
        sock_fprog program { static_cast<unsigned short> (std::size (filter)), filter };

        if (prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            syscall (SYS_exit_group, noSeccomp);

        syscall (SYS_exit_group, work() ? 0 : 1);
    }

    int status = 0;
    if (waitpid (child, &status, 0) != child)
    {
        why = "waitpid failed";
        return WithoutSystemCalls::failed;
    }
    if (WIFEXITED (status) && WEXITSTATUS (status) == noSeccomp)
        return WithoutSystemCalls::unavailable;
    if (WIFSIGNALED (status))
    {
        why = "killed by signal " + std::to_string (WTERMSIG (status)) + " (a system call?)";
        return WithoutSystemCalls::failed;
    }
    if (WEXITSTATUS (status) != 0)
    {
        why = "the child's own checks failed";
        return WithoutSystemCalls::failed;
    }
    return WithoutSystemCalls::passed;
}

void expectNoSystemCalls (WithoutSystemCalls result, const std::string& why)
{
    if (result == WithoutSystemCalls::unavailable)
        GTEST_SKIP() << "seccomp filters are not available here";
    EXPECT_EQ (result, WithoutSystemCalls::passed) << why;
}
} // namespace

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    Scene scene;
    ASSERT_NE (scene.decay, nullptr);

    // The counters do see allocations and locks where there are some.
    {
        const Counting counting;
        std::vector<float> v (10);
        juce::CriticalSection section;
        const juce::ScopedLock lock (section);
    }
    ASSERT_GE (allocations.load(), 2);
    ASSERT_GE (lockCalls.load(), 1);

    float peak = 0.0f;
    {
        const Counting counting;
        peak = scene.play();
    }
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (lockCalls.load(), 0);
    EXPECT_GT (peak, 0.5f); // the hits did sound
}

TEST (RealtimeSafety, ProcessBlockMakesNoSystemCall)
{
    Scene scene;
    ASSERT_NE (scene.decay, nullptr);

    std::string why;
    const auto result = runWithoutSystemCalls ([&] { return scene.play() > 0.5f; }, why);
    expectNoSystemCalls (result, why);
}

namespace
{
// What a host's process call runs of the plug-in, in the order JUCE's VST 3
// client runs it: the host's parameter changes are applied to the parameters
// (setValueNotifyingHost, which updates the raw values the engine reads), then
// processBlock is called, or processBlockBypassed while the host's "Bypass" is
// on. Every choice is made up front, so that nothing is drawn while counting.
struct HostCallPath
{
    static constexpr int preparedBlock = 512;
    static constexpr int blocks = 900;

    BrindlecotAudioProcessor processor;
    juce::AudioBuffer<float> stereo { 2, 4 * preparedBlock };
    juce::AudioBuffer<float> mono { 1, 4 * preparedBlock };
    juce::MidiBuffer midi;
    std::vector<float> parameterValues;
    std::int64_t position = 0;
    int burstPeriod = 0;
    int burstLength = 0;
    float peak = 0.0f;
    int bypassedBlocks = 0;

    explicit HostCallPath (double rate)
    {
        // Loud bursts every 100 ms with Decay at its longest (hits of 2 s) and
        // Sensitivity near 0 (the detector re-arms within 85 ms): about twenty
        // hits overlap, so every voice sounds and onsets steal. Later blocks
        // move all three parameters at random, out of range included.
        burstPeriod = int (rate * 0.1);
        burstLength = int (rate * 0.002);
        std::uint32_t noise = 0x12345678u;
        const auto next = [&noise]
        {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            return -0.25f + 1.5f * float (noise >> 8) / float (1 << 24);
        };
        for (int block = 0; block < blocks; ++block)
        {
            const auto steady = block < blocks / 2;
            parameterValues.push_back (next());                                                     // Material
            parameterValues.push_back (steady ? 1.0f : next());                                     // Decay
            parameterValues.push_back (steady ? -0.25f + 0.35f * (next() + 0.25f) / 1.5f : next()); // Sensitivity
        }
        processor.setRateAndBufferSizeDetails (rate, preparedBlock);
        processor.prepareToPlay (rate, preparedBlock);
    }

    // The host's half of a block: input and parameter changes. JUCE's part of
    // applying a change takes the parameter's listener lock, so it stays
    // outside the counted call.
    juce::AudioBuffer<float> hostSide (int block)
    {
        constexpr int lengths[] = { 512, 0, 1, 3, 511, 4 * preparedBlock, 17, 512, 513, 64 };
        auto& buffer = (block / 50) % 2 == 0 ? stereo : mono;
        const auto n = lengths[block % int (std::size (lengths))];
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        for (int i = 0; i < n; ++i)
        {
            const auto t = (position + i) % burstPeriod;
            const auto x = t < burstLength ? ((t & 1) != 0 ? 0.9f : -0.9f) : 0.0f;
            for (int ch = 0; ch < view.getNumChannels(); ++ch)
                view.setSample (ch, i, x);
        }
        position += n;

        auto& params = processor.getParameters();
        for (int p = 0; p < 3; ++p)
            params[p]->setValueNotifyingHost (parameterValues[size_t (block * 3 + p)]);
        return view;
    }

    // The plug-in's half: what runs inside the host's process call.
    void pluginSide (int block, juce::AudioBuffer<float>& view) noexcept
    {
        if ((block / 20) % 4 == 3)
        {
            processor.processBlockBypassed (view, midi);
            ++bypassedBlocks;
        }
        else
        {
            processor.processBlock (view, midi);
        }
    }
};
} // namespace

// Everything the plug-in runs in a host's process call, beyond a steady
// processBlock: parameter changes on every block, all voices sounding and
// stolen, bypass switched on and off, mono and stereo buffers, and block
// lengths of 0, 1, odd, and beyond the prepared size, at low and high rates.
TEST (RealtimeSafety, HostProcessCallPathNeitherAllocatesNorLocks)
{
    for (const auto rate : { 44100.0, 8000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        HostCallPath path (rate);
        ASSERT_EQ (path.processor.getParameters().size(), 3); // hostSide moves all three
        int allocationsSeen = 0;
        int locksSeen = 0;
        for (int block = 0; block < HostCallPath::blocks; ++block)
        {
            auto view = path.hostSide (block);
            {
                const Counting counting;
                path.pluginSide (block, view);
                allocationsSeen += allocations.load();
                locksSeen += lockCalls.load();
            }
            if (view.getNumSamples() > 0)
                path.peak = std::max (path.peak, view.getMagnitude (0, view.getNumSamples()));
        }
        EXPECT_EQ (allocationsSeen, 0);
        EXPECT_EQ (locksSeen, 0);
        EXPECT_GT (path.bypassedBlocks, 100);
        EXPECT_GT (path.peak, 1.0f); // the hits did sound, on top of bursts of 0.9
    }
}

// The same path, host side included, in a child process that may make no
// system call at all.
TEST (RealtimeSafety, HostProcessCallPathMakesNoSystemCall)
{
    HostCallPath path (48000.0);
    ASSERT_EQ (path.processor.getParameters().size(), 3);

    std::string why;
    const auto result = runWithoutSystemCalls (
        [&]
        {
            for (int block = 0; block < HostCallPath::blocks; ++block)
            {
                auto view = path.hostSide (block);
                path.pluginSide (block, view);
            }
            return true;
        },
        why);
    expectNoSystemCalls (result, why);
}
