#include "platform/drives/playback.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "platform/drives/demo_disc.hpp"
#include "platform/drives/local_drives.hpp"
#include "support/audio_fixtures.hpp"

namespace {
constexpr int16_t D = 3;
constexpr int BASE = 1000;            // the ramp's left channel holds BASE + its frame
constexpr int32_t DISC_FRAMES = 300;  // two tracks: 0..149 and 150..299
constexpr int64_t PAIRS = 588;

// The ramp's frames first..first+count-1, as the sink should take them.
std::vector<int16_t> ramp_frames(int32_t first, int32_t count) {
    std::vector<int16_t> v;
    for (int32_t f = first; f < first + count; ++f) {
        for (int i = 0; i < PAIRS; ++i) {
            v.push_back(ramp_left(BASE, f));
            v.push_back(ramp_right(i));
        }
    }
    return v;
}

std::vector<int16_t> joined(std::vector<int16_t> a, const std::vector<int16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A disc ripped to one WAV file whose every sample says where it lies, in a drive with audio
// that plays into a test sink.
struct PlayRig {
    TempFolder dir;
    std::shared_ptr<TestAudioSink> sink = std::make_shared<TestAudioSink>();
    std::unique_ptr<LocalDrives> drives;

    PlayRig() {
        write_ramp(dir.file("ramp.wav"), BASE, DISC_FRAMES);
        dir.write("disc.cue",
                  "FILE \"ramp.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                  "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n");
        DriveAudioSetup audio;
        audio.open_sink = [s = sink](size_t) -> std::shared_ptr<AudioSink> { return s; };
        drives = std::make_unique<LocalDrives>(std::vector<DriveEntry>{{DRIVE_CUE_SHEET, dir.file("disc.cue")}},
                                               sink->clock(), audio);
    }
    // Lets the drive's audio thread finish what it has to do.
    void settle() { ASSERT_TRUE(sink->wait_idle()); }
    void play(int64_t pairs) {
        sink->play(pairs);
        settle();
    }
    DriveState state() { return drives->drive_snapshot(0); }
    int32_t position() { return drive_position(state(), sink->clock().now()); }
    int64_t heard_frames() { return static_cast<int64_t>(sink->heard().size()) / 2 / PAIRS; }
    // Plays until the drive has stopped by itself (a bounded number of steps).
    void play_to_the_end() {
        for (int step = 0; step < 1000 && state().transport == TRANSPORT_PLAYING; ++step) play(PAIRS * 3);
        ASSERT_EQ(state().transport, TRANSPORT_STOPPED);
    }
};
}  // namespace

TEST(Playback, TheSinkTakesExactlyTheFramesOfTheRange) {
    PlayRig rig;
    rig.settle();
    cd_play(*rig.drives, D, 10, 20);
    rig.settle();
    EXPECT_EQ(cd_status_flags(*rig.drives, D) & CD_STATUS_PLAYING, CD_STATUS_PLAYING);
    rig.play_to_the_end();
    EXPECT_EQ(rig.sink->heard(), ramp_frames(10, 20));
    EXPECT_EQ(rig.sink->taken(), ramp_frames(10, 20));
    EXPECT_EQ(rig.state().head_position, 30);
    EXPECT_EQ(cd_status_flags(*rig.drives, D) & CD_STATUS_PLAYING, 0);
}

TEST(Playback, ThePositionIsThatOfTheSoundHeard) {
    PlayRig rig;
    cd_play(*rig.drives, D, 140, 100);
    rig.settle();
    EXPECT_EQ(rig.position(), 140);  // the buffer is full, nothing heard yet
    DiscToc toc;
    cd_read_toc(*rig.drives, D, toc);
    for (const int64_t step : {PAIRS, PAIRS * 2 + 100, PAIRS / 2, PAIRS * 5, PAIRS * 3 - 7}) {
        rig.play(step);
        const int64_t heard = 140 + rig.heard_frames();
        EXPECT_NEAR(rig.position(), heard, 1) << step;
        CdPosition pos;
        cd_read_position(*rig.drives, D, pos, toc);
        EXPECT_NEAR(pos.disc_frames, heard, 1) << step;
        EXPECT_EQ(pos.track, heard >= 150 ? 2 : 1) << step;
    }
    // Between two looks of the audio thread the position runs on by the clock, never past
    // what the device was given.
    rig.sink->play(PAIRS * 2);
    EXPECT_NEAR(rig.position(), 140 + rig.heard_frames(), 1);
}

TEST(Playback, PauseAndResumeLoseAndRepeatNothing) {
    PlayRig rig;
    cd_play(*rig.drives, D, 0, 40);
    rig.settle();
    rig.play(PAIRS * 4);
    rig.play(PAIRS * 3);
    cd_pause(*rig.drives, D);
    rig.settle();
    EXPECT_EQ(rig.sink->queued(), 0);  // the sound stops at once
    EXPECT_EQ(rig.sink->drops(), 1);
    EXPECT_EQ(cd_status_flags(*rig.drives, D) & (CD_STATUS_PLAYING | CD_STATUS_PAUSED), CD_STATUS_PAUSED);
    rig.play(PAIRS * 20);  // time passes while paused
    EXPECT_EQ(rig.position(), 7);
    EXPECT_EQ(rig.heard_frames(), 7);
    cd_resume(*rig.drives, D);
    rig.settle();
    rig.play_to_the_end();
    EXPECT_EQ(rig.sink->heard(), ramp_frames(0, 40));
}

TEST(Playback, APauseInsideAFrameResumesAtThatFrame) {
    PlayRig rig;
    cd_play(*rig.drives, D, 0, 20);
    rig.settle();
    rig.play(PAIRS * 4 + 200);
    cd_pause(*rig.drives, D);
    rig.settle();
    EXPECT_EQ(rig.position(), 4);
    cd_resume(*rig.drives, D);
    rig.settle();
    rig.play_to_the_end();
    std::vector<int16_t> first = ramp_frames(0, 5);
    first.resize((PAIRS * 4 + 200) * 2);
    EXPECT_EQ(rig.sink->heard(), joined(first, ramp_frames(4, 16)));
}

TEST(Playback, StopSeekAndANewPlayTakeEffectAtOnce) {
    const struct {
        const char* name;
        void (*command)(DriverService&);
        std::vector<int16_t> then_heard;
    } cases[] = {
        {"stop", [](DriverService& d) { cd_stop(d, D); }, {}},
        {"seek", [](DriverService& d) { cd_seek(d, D, 200); }, {}},
        {"play", [](DriverService& d) { cd_play(d, D, 150, 6); }, ramp_frames(150, 6)},
        {"same play again", [](DriverService& d) { cd_play(d, D, 20, 40); }, ramp_frames(20, 40)},
    };
    for (const auto& c : cases) {
        PlayRig rig;
        cd_play(*rig.drives, D, 20, 40);
        rig.settle();
        rig.play(PAIRS * 3);
        c.command(*rig.drives);
        rig.settle();
        EXPECT_EQ(rig.sink->drops(), 1) << c.name;
        for (int step = 0; step < 100 && rig.state().transport == TRANSPORT_PLAYING; ++step) rig.play(PAIRS * 3);
        rig.play(PAIRS * 10);
        EXPECT_EQ(rig.state().transport, TRANSPORT_STOPPED) << c.name;
        EXPECT_EQ(rig.sink->heard(), joined(ramp_frames(20, 3), c.then_heard)) << c.name;
    }
}

TEST(Playback, VolumesScaleTheirChannels) {
    const struct {
        uint8_t left, right;
        double gain;
    } cases[] = {{255, 255, 1}, {128, 64, 1}, {0, 255, 1}, {255, 0, 1}, {255, 255, 0.5}, {200, 100, 0.25}};
    for (const auto& c : cases) {
        PlayRig rig;
        rig.drives->set_output_gain(c.gain);
        cd_set_volume(*rig.drives, D, c.left, c.right, 255, 255);
        cd_play(*rig.drives, D, 30, 4);
        rig.settle();
        rig.play_to_the_end();
        const std::vector<int16_t> heard = rig.sink->heard();
        const std::vector<int16_t> full = ramp_frames(30, 4);
        ASSERT_EQ(heard.size(), full.size());
        const double left = c.left / 255.0 * c.gain, right = c.right / 255.0 * c.gain;
        for (size_t i = 0; i < full.size(); i += 2) {
            ASSERT_NEAR(heard[i], full[i] * left, 1) << i << " " << int{c.left};
            ASSERT_NEAR(heard[i + 1], full[i + 1] * right, 1) << i << " " << int{c.right};
        }
    }
}

TEST(Playback, APlayToTheLeadOutEndsStoppedThere) {
    PlayRig rig;
    cd_play(*rig.drives, D, DISC_FRAMES - 5, 0);  // no count: to the lead-out
    rig.settle();
    rig.play(PAIRS * 5);  // every frame heard: stopped, whether or not the thread has looked yet
    EXPECT_EQ(rig.position(), DISC_FRAMES);
    EXPECT_EQ(drive_transport(rig.state(), rig.sink->clock().now()), TRANSPORT_STOPPED);
    EXPECT_EQ(rig.state().transport, TRANSPORT_STOPPED);
    EXPECT_EQ(rig.state().head_position, DISC_FRAMES);
    EXPECT_EQ(rig.sink->heard(), ramp_frames(DISC_FRAMES - 5, 5));
}

TEST(Playback, AFailedDeviceGivesWayToASilentOneAndThePlayGoesOn) {
    PlayRig rig;
    cd_play(*rig.drives, D, 0, 280);
    rig.settle();
    rig.play(PAIRS * 4);
    rig.sink->fail();
    // The drive now runs on a null sink by the same clock: it goes on from where the sound
    // stopped. Time passes in steps until it has moved on (bounded).
    for (int step = 0; step < 2000 && rig.position() < 40; ++step) {
        rig.sink->play(PAIRS);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(rig.position(), 40);
    EXPECT_EQ(cd_status_flags(*rig.drives, D) & CD_STATUS_PLAYING, CD_STATUS_PLAYING);
}

TEST(Playback, ASilentDiscRunsByTheClock) {
    TempFolder dir;
    auto sink = std::make_shared<TestAudioSink>();
    DriveAudioSetup audio;
    audio.open_sink = [sink](size_t) -> std::shared_ptr<AudioSink> { return sink; };
    LocalDrives drives({{DRIVE_DISC_FILE, dir.write("s.disc", "00:02:00\nleadout 10:00:00\n")}}, sink->clock(), audio);
    EXPECT_FALSE(drives.drive_snapshot(0).audible);
    cd_play(drives, D, 0, 0);
    ASSERT_TRUE(sink->wait_idle());
    sink->clock().advance(2);
    EXPECT_EQ(drive_position(drives.drive_snapshot(0), sink->clock().now()), 150);
    EXPECT_TRUE(sink->taken().empty());
}

TEST(Playback, TheDemoDiscSoundsAsItsRenderer) {
    auto sink = std::make_shared<TestAudioSink>();
    DriveAudioSetup audio;
    audio.open_sink = [sink](size_t) -> std::shared_ptr<AudioSink> { return sink; };
    LocalDrives drives({{DRIVE_DEMO, "demo"}}, sink->clock(), audio);
    cd_play(drives, D, 600, 3);
    for (int step = 0; step < 100 && drives.drive_snapshot(0).transport == TRANSPORT_PLAYING; ++step) {
        ASSERT_TRUE(sink->wait_idle());
        sink->play(PAIRS);
    }
    std::vector<int16_t> want(3 * PAIRS * 2);
    demo_render(600 + 150, 3, want.data());
    EXPECT_EQ(sink->heard(), want);
}

namespace {
// Keeps what passed and halves the left channel, as a card's CD level would.
struct RecordingTap final : PlaybackTap {
    std::mutex lock;
    std::vector<std::pair<int64_t, double>> passes;  // pairs, heard_at
    std::vector<double> cuts;
    void pass(size_t drive, int16_t* stereo, int64_t pairs, double heard_at) override {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(drive, 0u);
        passes.emplace_back(pairs, heard_at);
        for (int64_t i = 0; i < pairs; ++i) stereo[2 * i] = static_cast<int16_t>(stereo[2 * i] / 2);
    }
    void cut(size_t, double heard_at) override {
        std::lock_guard<std::mutex> hold(lock);
        cuts.push_back(heard_at);
    }
};
}  // namespace

TEST(Playback, TheOutputPassesTheTapWithTheTimeItIsHeard) {
    TempFolder dir;
    write_ramp(dir.file("ramp.wav"), BASE, 100);
    auto sink = std::make_shared<TestAudioSink>();
    RecordingTap tap;
    DriveAudioSetup audio;
    audio.open_sink = [sink](size_t) -> std::shared_ptr<AudioSink> { return sink; };
    audio.tap = &tap;
    LocalDrives drives(
        {{DRIVE_CUE_SHEET, dir.write("d.cue", "FILE ramp.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n")}},
        sink->clock(), audio);
    cd_play(drives, D, 0, 12);
    for (int step = 0; step < 100 && drives.drive_snapshot(0).transport == TRANSPORT_PLAYING; ++step) {
        ASSERT_TRUE(sink->wait_idle());
        sink->play(PAIRS * 2 + 100);
    }
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        int64_t before = 0;
        for (const auto& [pairs, heard_at] : tap.passes) {
            EXPECT_NEAR(heard_at, static_cast<double>(before) / SINK_RATE, 1e-9) << before;
            before += pairs;
        }
        EXPECT_EQ(before, 12 * PAIRS);
        EXPECT_TRUE(tap.cuts.empty());
    }
    const std::vector<int16_t> heard = sink->heard();
    const std::vector<int16_t> full = ramp_frames(0, 12);
    ASSERT_EQ(heard.size(), full.size());
    for (size_t i = 0; i < full.size(); i += 2) {
        ASSERT_EQ(heard[i], full[i] / 2) << i;
        ASSERT_EQ(heard[i + 1], full[i + 1]) << i;
    }
    // Sound thrown away unheard is cut from the moment of the drop.
    cd_play(drives, D, 50, 20);
    ASSERT_TRUE(sink->wait_idle());
    sink->play(PAIRS);
    ASSERT_TRUE(sink->wait_idle());
    cd_pause(drives, D);
    ASSERT_TRUE(sink->wait_idle());
    std::lock_guard<std::mutex> hold(tap.lock);
    ASSERT_EQ(tap.cuts.size(), 1u);
    EXPECT_DOUBLE_EQ(tap.cuts[0], sink->clock().now());
}

TEST(ScaleChannels, RoundsAndClips) {
    int16_t stereo[] = {1000, 1000, -1001, 32767, 32767, -32768};
    scale_channels(stereo, 3, {128, 255, 0, 0}, 1);
    EXPECT_EQ(std::vector<int16_t>(stereo, stereo + 6), (std::vector<int16_t>{502, 1000, -502, 32767, 16448, -32768}));
    int16_t loud[] = {30000, -30000};
    scale_channels(loud, 1, {255, 255, 255, 255}, 2);
    EXPECT_EQ(loud[0], 32767);
    EXPECT_EQ(loud[1], -32768);
}
