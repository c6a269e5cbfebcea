// processBlock must not allocate or take a mutex, in any situation a host can bring
// about. This executable replaces malloc, operator new and pthread_mutex_lock with
// counting versions; only calls made on this thread while processBlock runs count.

#include "EngineTestSupport.h"

// A sanitizer build brings its own malloc and pthread interceptors; the counting versions
// below would replace them and break its start-up, so there the counters are left out.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define KORVA_SANITIZER_BUILD 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define KORVA_SANITIZER_BUILD 1
 #endif
#endif

#if ! defined(KORVA_SANITIZER_BUILD)

 #include <pthread.h>

 #include <cstdlib>
 #include <new>

extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void __libc_free (void*);
extern "C" int korvaRealMutexLock (pthread_mutex_t*);
__asm__(".symver korvaRealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

namespace
{
thread_local bool insideProcessBlock = false;
thread_local int allocations = 0;
thread_local int mutexLocks = 0;

void noteAllocation()
{
    if (insideProcessBlock)
        ++allocations;
}
} // namespace

extern "C" void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}
extern "C" void* calloc (size_t n, size_t size)
{
    noteAllocation();
    return __libc_calloc (n, size);
}
extern "C" void* realloc (void* p, size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}
extern "C" void free (void* p) { __libc_free (p); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (insideProcessBlock)
        ++mutexLocks;
    return korvaRealMutexLock (mutex);
}

void* operator new (std::size_t size)
{
    if (void* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
 #if defined(__clang__)
// Clang declares the sized forms in <new> only with -fsized-deallocation.
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
 #endif
void operator delete (void* p, std::size_t) noexcept
{
    free (p);
}
void operator delete[] (void* p, std::size_t) noexcept { free (p); }

using namespace korva::enginetest;

namespace
{
struct Counts
{
    int allocations = 0, mutexLocks = 0;
};

/** Runs processBlock on the buffer and reports what it allocated and locked. */
Counts countedProcess (Engine& engine, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    allocations = 0;
    mutexLocks = 0;
    insideProcessBlock = true;
    engine->processBlock (buffer, midi);
    insideProcessBlock = false;
    return { allocations, mutexLocks };
}

/** Processes `blocks` blocks of signal, each counted; parameter moves happen between
    blocks, outside the counted region, as a host's would. */
void expectQuietAudioThread (Engine& engine, int blocks, int channels = 2, int blockSize = 512,
                             const std::function<void (int)>& betweenBlocks = {})
{
    for (int b = 0; b < blocks; ++b)
    {
        if (betweenBlocks)
            betweenBlocks (b);
        auto buffer = testSignal (channels, blockSize, 0.8f, (unsigned) b);
        const auto counts = countedProcess (engine, buffer);
        ASSERT_EQ (counts.allocations, 0) << "block " << b;
        ASSERT_EQ (counts.mutexLocks, 0) << "block " << b;
    }
}
} // namespace

TEST (AudioThread, TheCountersSeeAllocationsAndLocks)
{
    insideProcessBlock = true;
    allocations = mutexLocks = 0;
    auto* p = new int (3);
    void* q = std::malloc (64);
    juce::HeapBlock<float> block (128);
    {
        juce::CriticalSection section;
        const juce::ScopedLock lock (section);
    }
    insideProcessBlock = false;
    delete p;
    std::free (q);
    EXPECT_EQ (allocations, 3);
    EXPECT_EQ (mutexLocks, 1);
}

TEST (AudioThread, SteadyAndRampingBlocksNeitherAllocateNorLock)
{
    Engine engine;
    expectQuietAudioThread (engine, 8);

    expectQuietAudioThread (engine, 16, 2, 512, [&] (int b)
                            {
        engine.set (ids::korvaLevel, b % 2 == 0 ? 6.0f : -6.0f);
        engine.set (ids::hpfHz, b % 2 == 0 ? 200.0f : 80.0f); });
}

TEST (AudioThread, EveryParameterMovedIsHandledWithoutAllocating)
{
    struct Move
    {
        const char* id;
        float value;
    };
    const Move moves[] {
        { ids::bypassOn, 1.0f },
        { ids::bypassOn, 0.0f },
        { ids::inputGain, 12.0f },
        { ids::outputGain, -9.0f },
        { ids::korvaDrive, 9.0f },
        { ids::korvaTone, 1.5f },
        { ids::korvaLevel, -4.0f },
        { ids::korvaBite, 0.0f },
        { ids::korvaMode, 1.0f },
        { ids::limiterButton, 1.0f },
        { ids::limiterButton, 2.0f },
        { ids::channelMode, 1.0f },
        { ids::hpfHz, 150.0f },
        { ids::lpfHz, 3000.0f },
        { ids::filterButton, 1.0f },
        { ids::wetPolarity, 1.0f },
        { ids::msDelayForPhase, 4.5f },
        { ids::globalMix, 40.0f },
        { ids::channelMode, 0.0f },
        { ids::limiterButton, 0.0f },
        { ids::hpfHz, 0.0f },
        { ids::lpfHz, 20001.0f },
        { ids::filterButton, 0.0f },
    };

    Engine engine;
    int next = 0;
    expectQuietAudioThread (engine, (int) std::size (moves) * 3, 2, 512, [&] (int b)
                            {
        if (b % 3 == 0)
        {
            engine.set (moves[next].id, moves[next].value);
            ++next;
        } });

    // The tuning panel's values are read every block too.
    expectQuietAudioThread (engine, 4, 2, 512, [&] (int b)
                            {
        engine->setBiteDriveFactor (b % 2 == 0 ? 5.0f : 2.5f);
        engine->setDriveCurveTop (b % 2 == 0 ? 3.0f : 7.5f); });
}

TEST (AudioThread, RateChangesMonoLongBlocksLoadingAndDamageStayQuiet)
{
    Engine engine;
    expectQuietAudioThread (engine, 2);

    engine.prepare (96000.0, 256); // a new rate between prepares
    expectQuietAudioThread (engine, 4, 2, 256);

    engine.setHostRate (48000.0); // the host's rate moves without a prepare
    expectQuietAudioThread (engine, 4, 2, 256);

    expectQuietAudioThread (engine, 4, 1, 256);  // mono
    expectQuietAudioThread (engine, 2, 2, 1000); // split into prepared slices

    engine->getSlots().getLoadingCounter().store (1);
    expectQuietAudioThread (engine, 2);
    engine->getSlots().getLoadingCounter().store (0);

    // Non-finite input, and a damaged wet path that the next block clears.
    engine.set (ids::limiterButton, 2.0f);
    expectQuietAudioThread (engine, 4, 2, 256, [&] (int b)
                            {
        if (b == 1)
            engine.dsp().phaseDelay().pushSample (0, std::numeric_limits<float>::quiet_NaN()); });
    auto broken = testSignal (2, 256);
    broken.setSample (0, 3, std::numeric_limits<float>::infinity());
    const auto counts = countedProcess (engine, broken);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.mutexLocks, 0);
}

#endif // KORVA_SANITIZER_BUILD
