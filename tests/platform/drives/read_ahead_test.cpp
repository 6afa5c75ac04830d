#include "platform/drives/read_ahead.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {
// Every sample of a sector says which sector it is: frame + 1 (so silence is never a sector).
int16_t mark(int32_t frame) { return static_cast<int16_t>(frame + 1); }

// A drive the test scripts: sectors that fail, one that hangs until let go, one that will not open.
struct ScriptedSource final : public SectorSource {
    struct Script {
        std::mutex lock;
        std::condition_variable changed;
        std::set<int32_t> failing;
        int32_t hang_at = -1;  // a read of this frame waits until `hanging` is cleared
        bool hanging = false;
        std::atomic<bool> refuse_open{false};
        std::atomic<bool> open{false};
        std::atomic<int> opens{0}, closes{0};
        std::vector<int32_t> reads;
    };
    std::shared_ptr<Script> script;
    explicit ScriptedSource(std::shared_ptr<Script> s) : script(std::move(s)) {}
    bool open() override {
        std::lock_guard<std::mutex> hold(script->lock);
        ++script->opens;
        script->open = !script->refuse_open;
        script->changed.notify_all();
        return script->open;
    }
    void close() override {
        std::lock_guard<std::mutex> hold(script->lock);
        ++script->closes;
        script->open = false;
        script->changed.notify_all();
    }
    bool read(int32_t frame, int16_t* out) override {
        std::unique_lock<std::mutex> hold(script->lock);
        script->reads.push_back(frame);
        script->changed.notify_all();
        if (frame == script->hang_at) script->changed.wait(hold, [&] { return !script->hanging; });
        const bool fails = script->failing.count(frame) > 0;
        for (int i = 0; i < SAMPLES_PER_FRAME; ++i) out[i] = fails ? 0 : mark(frame);
        return !fails;
    }
};

struct Rig {
    std::shared_ptr<ScriptedSource::Script> script = std::make_shared<ScriptedSource::Script>();
    std::unique_ptr<ReadAheadAudio> audio;
    std::vector<int16_t> out = std::vector<int16_t>(SAMPLES_PER_FRAME * 4);

    explicit Rig(ReadAheadSetup setup = small(), std::vector<AudioRange> ranges = {{0, 1000}}) {
        audio =
            std::make_unique<ReadAheadAudio>(std::make_unique<ScriptedSource>(script), std::move(ranges), 1000, setup);
    }
    static ReadAheadSetup small() {
        ReadAheadSetup setup;
        setup.ahead_frames = 20;
        setup.history_frames = 10;
        setup.wait_seconds = 30;  // generous: a render that should not wait would show as a hang
        setup.idle_seconds = 60;
        return setup;
    }
    // The first sample of HSG frame `frame` as rendered.
    int16_t render(int32_t frame) {
        audio->render(frame + 150, 1, out.data());
        return out[0];
    }
    // Waits (bounded) until `done` holds of the script.
    template <typename Done>
    bool until(Done done) {
        std::unique_lock<std::mutex> hold(script->lock);
        return script->changed.wait_for(hold, std::chrono::seconds(10), [&] { return done(*script); });
    }
    std::vector<int32_t> reads() {
        std::lock_guard<std::mutex> hold(script->lock);
        return script->reads;
    }
};
}  // namespace

TEST(ReadAhead, RendersTheDiscsSectorsAndSilenceWhereItHasNoSound) {
    Rig rig(Rig::small(), {{0, 5}, {8, 1000}});
    std::vector<int16_t> got;
    for (int32_t frame = 0; frame < 12; ++frame) got.push_back(rig.render(frame));
    EXPECT_EQ(got, (std::vector<int16_t>{1, 2, 3, 4, 5, 0, 0, 0, 9, 10, 11, 12}));
    // A whole block comes out, every sample of it.
    rig.audio->render(150 + 20, 2, rig.out.data());
    EXPECT_EQ(rig.out[0], mark(20));
    EXPECT_EQ(rig.out[SAMPLES_PER_FRAME - 1], mark(20));
    EXPECT_EQ(rig.out[SAMPLES_PER_FRAME], mark(21));
    // Before the disc, past it, and where it has no sound, nothing is asked of the drive.
    EXPECT_EQ(rig.render(-3), 0);
    EXPECT_EQ(rig.render(1000), 0);
    for (int32_t frame : rig.reads()) EXPECT_FALSE(frame >= 5 && frame < 8) << frame;
}

TEST(ReadAhead, ReadsAheadOfThePlayAndNoFurther) {
    Rig rig;
    rig.render(0);
    ASSERT_TRUE(rig.until([](auto& s) { return !s.reads.empty() && s.reads.back() == 20; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(rig.reads().back(), 20);  // 1 + 20 ahead, then it waits for the play
    rig.render(1);
    EXPECT_TRUE(rig.until([](auto& s) { return s.reads.back() == 21; }));
}

TEST(ReadAhead, AResumeJustBehindIsServedFromWhatWasKeptAndAJumpSeeks) {
    Rig rig;
    for (int32_t frame = 0; frame < 15; ++frame) rig.render(frame);
    ASSERT_TRUE(rig.until([](auto& s) { return s.reads.back() == 34; }));
    EXPECT_EQ(rig.render(10), mark(10));  // kept
    const size_t before = rig.reads().size();
    EXPECT_EQ(rig.render(500), mark(500));
    const std::vector<int32_t> reads = rig.reads();
    EXPECT_EQ(reads[before], 500);  // read from there, nothing in between
}

TEST(ReadAhead, ASectorThatCannotBeReadIsSilenceAndThePlayGoesOn) {
    Rig rig;
    rig.script->failing = {3};
    std::vector<int16_t> got;
    for (int32_t frame = 0; frame < 6; ++frame) got.push_back(rig.render(frame));
    EXPECT_EQ(got, (std::vector<int16_t>{1, 2, 3, 0, 5, 6}));
    EXPECT_EQ(rig.audio->failed_reads(), 1);
}

TEST(ReadAhead, ADriveThatHangsGivesSilenceAfterTheWaitAndNoMoreWaits) {
    ReadAheadSetup setup = Rig::small();
    setup.wait_seconds = 0.05;
    Rig rig(setup);
    rig.script->hang_at = 2;
    rig.script->hanging = true;
    EXPECT_EQ(rig.render(0), 1);
    EXPECT_EQ(rig.render(1), 2);
    EXPECT_EQ(rig.render(2), 0);
    EXPECT_EQ(rig.audio->timeouts(), 1);
    // The play runs on through silence without waiting again while the drive is stuck.
    for (int32_t frame = 3; frame < 40; ++frame) EXPECT_EQ(rig.render(frame), 0) << frame;
    EXPECT_EQ(rig.audio->timeouts(), 1);
    {
        std::lock_guard<std::mutex> hold(rig.script->lock);
        rig.script->hanging = false;
        rig.script->changed.notify_all();
    }
    // The drive answers again: the reader goes where the play is now, and the sound comes back.
    ASSERT_TRUE(rig.until([](auto& s) { return std::count(s.reads.begin(), s.reads.end(), 40) > 0; }));
    int16_t got = 0;
    for (int32_t frame = 40; frame < 60 && got == 0; ++frame) got = rig.render(frame);
    EXPECT_NE(got, 0);
}

TEST(ReadAhead, AnInterruptEndsAWaitAtOnce) {
    Rig rig;  // waits of 30 seconds
    rig.script->hang_at = 0;
    rig.script->hanging = true;
    std::thread command([&] {
        rig.until([](auto& s) { return !s.reads.empty(); });
        rig.audio->interrupt();
    });
    EXPECT_EQ(rig.render(0), 0);
    command.join();
    EXPECT_EQ(rig.audio->timeouts(), 0);
    {
        std::lock_guard<std::mutex> hold(rig.script->lock);
        rig.script->hanging = false;
        rig.script->changed.notify_all();
    }
}

TEST(ReadAhead, TheDeviceIsLetGoWhenIdleOrHeldAndTakenAgainToRead) {
    ReadAheadSetup setup = Rig::small();
    setup.idle_seconds = 0.05;
    Rig rig(setup);
    EXPECT_EQ(rig.script->opens, 0);  // nothing opened before anything plays
    EXPECT_EQ(rig.render(0), 1);
    ASSERT_TRUE(rig.until([](auto& s) { return s.closes == 1 && !s.open.load(); }));
    EXPECT_EQ(rig.render(1), 2);  // held back from the last read-ahead, or read again
    EXPECT_EQ(rig.render(100), 101);
    EXPECT_GE(rig.script->opens, 2);

    Rig held;
    held.render(0);
    held.audio->hold_device();
    EXPECT_FALSE(held.script->open);
    held.audio->release_device();
    EXPECT_EQ(held.render(300), 301);
    EXPECT_TRUE(held.script->open);
    held.audio->close();
    EXPECT_FALSE(held.script->open);
    EXPECT_EQ(held.render(301), 0);  // closed for good
}

TEST(ReadAhead, ADriveThatWillNotOpenIsSilenceNotAStall) {
    ReadAheadSetup setup = Rig::small();
    setup.wait_seconds = 0.05;
    setup.reopen_seconds = 0.01;
    Rig rig(setup);
    rig.script->refuse_open = true;
    for (int32_t frame = 0; frame < 10; ++frame) EXPECT_EQ(rig.render(frame), 0);
    EXPECT_EQ(rig.audio->timeouts(), 1);
    rig.script->refuse_open = false;
    ASSERT_TRUE(rig.until([](auto& s) { return s.open.load(); }));
}
