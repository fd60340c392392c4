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
#include <cstdlib>
#include <new>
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
    std::atomic<float>* decay = processor.parameters.getRawParameterValue ("DECAY");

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
} // namespace

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    Scene scene;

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

    const pid_t child = fork();
    ASSERT_NE (child, -1);

    if (child == 0)
    {
        // Only exit is allowed from here on; any other system call kills the process.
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
            syscall (SYS_exit_group, 77);

        const auto peak = scene.play();
        syscall (SYS_exit_group, peak > 0.5f ? 0 : 1);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    if (WIFEXITED (status) && WEXITSTATUS (status) == 77)
        GTEST_SKIP() << "seccomp filters are not available here";
    EXPECT_TRUE (WIFEXITED (status)) << "killed by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
    EXPECT_EQ (WEXITSTATUS (status), 0);
}
