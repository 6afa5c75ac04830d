#include "platform/drives/playback.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "cdrom/disc.hpp"
#include "cdrom/requests.hpp"
#include "platform/drives/demo_disc.hpp"
#include "platform/drives/local_drives.hpp"
#include "support/audio_fixtures.hpp"
#include "support/private_pulse.hpp"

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

// A test sink that cannot take back what it was given, as ALSA's plug-in for the sound server.
class NoRewindSink final : public AudioSink {
public:
    explicit NoRewindSink(std::shared_ptr<TestAudioSink> inner) : inner_(std::move(inner)) {}
    int64_t write(const int16_t* stereo, int64_t count) override { return inner_->write(stereo, count); }
    int64_t delay() override { return inner_->delay(); }
    int64_t drop() override { return inner_->drop(); }
    bool wait(SinkWakeup& wake, bool for_room, double seconds) override { return inner_->wait(wake, for_room, seconds); }
    double buffer_seconds() const override { return inner_->buffer_seconds(); }

private:
    std::shared_ptr<TestAudioSink> inner_;
};

enum SinkKind { SCALED_HERE, OWN_VOLUME, NO_REWIND };

// A disc ripped to one WAV file whose every sample says where it lies, in a drive with audio
// that plays into a test sink.
struct PlayRig {
    TempFolder dir;
    std::shared_ptr<TestAudioSink> sink;
    std::unique_ptr<LocalDrives> drives;

    explicit PlayRig(SinkKind kind = SCALED_HERE)
        : sink(std::make_shared<TestAudioSink>(6 * PAIRS, kind == OWN_VOLUME)) {
        write_ramp(dir.file("ramp.wav"), BASE, DISC_FRAMES);
        dir.write("disc.cue",
                  "FILE \"ramp.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                  "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n");
        std::shared_ptr<AudioSink> used = sink;
        if (kind == NO_REWIND) used = std::make_shared<NoRewindSink>(sink);
        DriveAudioSetup audio;
        audio.open_sink = [used](size_t) -> std::shared_ptr<AudioSink> { return used; };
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

TEST(Playback, PausesAnywhereInAFrameResumeAtTheNextSample) {
    // Heard between pauses: inside frames, on a frame's last pair, a single pair.
    const int64_t steps[] = {PAIRS * 4 + 200, 1, PAIRS - 202, PAIRS * 2 + 587, 3};
    PlayRig rig;
    cd_play(*rig.drives, D, 0, 20);
    rig.settle();
    int64_t heard = 0;
    for (const int64_t step : steps) {
        rig.play(step);
        heard += step;
        cd_pause(*rig.drives, D);
        rig.settle();
        EXPECT_EQ(rig.position(), heard / PAIRS) << heard;
        cd_resume(*rig.drives, D);
        rig.settle();
    }
    rig.play_to_the_end();
    EXPECT_EQ(rig.sink->heard(), ramp_frames(0, 20));  // no pair twice, none lost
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
    // Set before the play, so nothing is written again.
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

TEST(Playback, ANewVolumeIsHeardWithinTenMillisecondsOnEveryKindOfSink) {
    // Heard at the old volume: up to the key, plus what the sink keeps of its queue.
    const struct {
        const char* name;
        SinkKind kind;
        int64_t old_until;  // pairs from the play's start
        int rewound;        // pairs the sink is to have taken back
    } cases[] = {
        {"scaled here, the queue written again", SCALED_HERE, PAIRS * 3 + PLAYBACK_REWRITE_KEEP_PAIRS,
         6 * PAIRS - PLAYBACK_REWRITE_KEEP_PAIRS},
        {"the sink's own volume", OWN_VOLUME, PAIRS * 3, 0},
        {"a sink that cannot take back: dropped and written again", NO_REWIND, PAIRS * 3, 0},
    };
    for (const auto& c : cases) {
        PlayRig rig(c.kind);
        cd_play(*rig.drives, D, 0, 20);
        rig.settle();
        rig.play(PAIRS * 3);
        cd_set_volume(*rig.drives, D, 128, 64, 255, 255);
        rig.settle();
        rig.play_to_the_end();
        std::vector<int16_t> want = ramp_frames(0, 20);
        scale_channels(want.data() + c.old_until * 2, static_cast<size_t>(20 * PAIRS - c.old_until), 128 / 255.0,
                       64 / 255.0);
        // A sound server rounds its own way: within one step of what the thread would make.
        const std::vector<int16_t> heard = rig.sink->heard();
        ASSERT_EQ(heard.size(), want.size()) << c.name;
        for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(heard[i], want[i], 1) << c.name << " at " << i / 2;
        EXPECT_EQ(rig.sink->rewound(), c.rewound) << c.name;
    }
}

TEST(Playback, AChangeOfTheOutputGainIsHeardAsSoon) {
    PlayRig rig;
    cd_play(*rig.drives, D, 0, 12);
    rig.settle();
    rig.play(PAIRS * 2);
    rig.drives->set_output_gain(0.5);
    rig.settle();
    rig.play_to_the_end();
    std::vector<int16_t> want = ramp_frames(0, 12);
    const int64_t old_until = PAIRS * 2 + PLAYBACK_REWRITE_KEEP_PAIRS;
    scale_channels(want.data() + old_until * 2, static_cast<size_t>(12 * PAIRS - old_until), 0.5, 0.5);
    EXPECT_EQ(rig.sink->heard(), want);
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

TEST(Playback, DrivesMadeAndEndedAtOnceNeverHoldTheirEndUp) {
    // Ended while its thread is still starting, a drive once slept through the quit and its end
    // waited an hour for it.
    SystemClock clock;
    DriveAudioSetup audio;
    // The null output: it sleeps as long as it is let, as the real ones do.
    audio.open_sink = [&clock](size_t) -> std::shared_ptr<AudioSink> {
        return open_audio_sink(AudioChoice{AUDIO_NULL, ""}, clock);
    };
    const std::vector<DriveEntry> entries{{DRIVE_DEMO, "demo"}, {DRIVE_EMPTY, "empty"}};
    for (int round = 0; round < 200; ++round) LocalDrives drives(entries, clock, audio);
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
// Keeps what passed, and halves the left channel after the drive's volume, as a card's CD
// level would.
struct RecordingTap final : PlaybackTap {
    std::mutex lock;
    std::vector<std::pair<int64_t, double>> passes;  // pairs, heard_at
    std::vector<int16_t> passed;
    std::vector<double> cuts;
    std::vector<std::pair<int, int>> volumes;
    void pass(size_t drive, const int16_t* stereo, int64_t pairs, double heard_at) override {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(drive, 0u);
        passes.emplace_back(pairs, heard_at);
        passed.insert(passed.end(), stereo, stereo + pairs * 2);
    }
    void cut(size_t, double heard_at) override {
        std::lock_guard<std::mutex> hold(lock);
        cuts.push_back(heard_at);
    }
    ChannelGains set_volume(size_t, uint8_t left, uint8_t right) override {
        std::lock_guard<std::mutex> hold(lock);
        if (volumes.empty() || volumes.back() != std::pair<int, int>{left, right}) volumes.emplace_back(left, right);
        return {0.5, 1};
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
        // The tap hears the disc as it is; it is told the drive's volumes, and its gain is the output's.
        EXPECT_EQ(tap.passed, ramp_frames(0, 12));
        EXPECT_EQ(tap.volumes, (std::vector<std::pair<int, int>>{{255, 255}}));
    }
    const std::vector<int16_t> heard = sink->heard();
    const std::vector<int16_t> full = ramp_frames(0, 12);
    ASSERT_EQ(heard.size(), full.size());
    for (size_t i = 0; i < full.size(); i += 2) {
        ASSERT_NEAR(heard[i], full[i] / 2.0, 0.5) << i;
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
    scale_channels(stereo, 3, 128 / 255.0, 1);
    EXPECT_EQ(std::vector<int16_t>(stereo, stereo + 6), (std::vector<int16_t>{502, 1000, -502, 32767, 16448, -32768}));
    int16_t loud[] = {30000, -30000};
    scale_channels(loud, 1, 2, 2);
    EXPECT_EQ(loud[0], 32767);
    EXPECT_EQ(loud[1], -32768);
}

// ---- The same drive on the real outputs -------------------------------------------------------

namespace {
enum RealOutput { NULL_OUTPUT, ALSA_WITHOUT_DEVICE, ALSA_TO_SOUND_SERVER, SOUND_SERVER };

std::string output_name(const testing::TestParamInfo<RealOutput>& info) {
    const char* names[] = {"Null", "AlsaWithoutADevice", "AlsaToTheSoundServer", "SoundServer"};
    return names[info.param];
}

// How long after its sound starts a drive's position is on the device's figures: past the
// drive's quick first looks (0.3 s of them), with room for a loaded machine.
constexpr double SETTLED_SECONDS = 0.5;
// How late a loaded machine (eight builds, or the sanitizers' build) may run a woken drive
// thread: far less than the device's buffer, which a wrong position would be off by.
constexpr double LOADED_THREAD_SECONDS = 0.2;

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Drive D: with a rip of a ramp `frames` long, playing to the output `choice`.
std::unique_ptr<LocalDrives> ramp_rip_drives(TempFolder& dir, Clock& clock, const AudioChoice& choice, int32_t frames) {
    write_ramp(dir.file("ramp.wav"), BASE, frames);
    DriveAudioSetup audio;
    audio.open_sink = [&clock, choice](size_t) -> std::shared_ptr<AudioSink> { return open_audio_sink(choice, clock); };
    return std::make_unique<LocalDrives>(
        std::vector<DriveEntry>{
            {DRIVE_CUE_SHEET, dir.write("rip.cue", "FILE ramp.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n")}},
        clock, audio);
}

// A ramp rip of 20 s in a drive playing to a real output; where the output is a sound server
// (ours, private), what it plays is recorded from its null sink's monitor.
class PlaybackOnEveryOutput : public testing::TestWithParam<RealOutput> {
protected:
    static constexpr int32_t RIP_FRAMES = 1500;
    PrivatePulse pulse;
    PrivatePulse::Recording recording;
    SystemClock clock;
    TempFolder dir;
    std::unique_ptr<LocalDrives> drives;

    bool recorded() const { return GetParam() == ALSA_TO_SOUND_SERVER || GetParam() == SOUND_SERVER; }

    void SetUp() override {
        AudioChoice choice{AUDIO_NULL, ""};
        if (GetParam() == ALSA_WITHOUT_DEVICE) choice = AudioChoice{AUDIO_ALSA, "hw:CARD=tunedek_none"};
        if (recorded()) {
            std::string why;
            if (!pulse.start(why)) GTEST_SKIP() << "no private sound server: " << why;
            pulse.use_here();
            choice = GetParam() == SOUND_SERVER ? AudioChoice{AUDIO_PULSE, ""} : AudioChoice{AUDIO_ALSA, "pulse"};
            recording = pulse.record();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        drives = ramp_rip_drives(dir, clock, choice, RIP_FRAMES);
    }

    int32_t position() { return drive_position(drives->drive_snapshot(0), clock.now()); }
    bool playing() { return drive_transport(drives->drive_snapshot(0), clock.now()) == TRANSPORT_PLAYING; }
    void wait_for_stop(double seconds) {
        const double until = wall_seconds() + seconds;
        while (playing() && wall_seconds() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(playing());
    }
    // The places of the ramp's pairs the monitor heard, silence left out, and the longest
    // silence between two of them, in pairs.
    std::vector<int64_t> heard_places(int64_t* longest_silence = nullptr) {
        drives.reset();  // the stream ends: nothing more comes
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::vector<int64_t> places = ramp_places(PrivatePulse::finish(recording), BASE);
        int64_t silence = 0, longest = 0;
        bool begun = false;
        for (const int64_t p : places) {
            if (p >= 0) {
                if (begun) longest = std::max(longest, silence);
                begun = true;
                silence = 0;
            } else {
                ++silence;
            }
        }
        if (longest_silence) *longest_silence = longest;
        places.erase(std::remove(places.begin(), places.end(), -1), places.end());
        return places;
    }
};

}  // namespace

TEST_P(PlaybackOnEveryOutput, PlaysARangeToItsEndAtTheSpeedHeardAndStops) {
    const double started = wall_seconds();
    cd_play(*drives, D, 30, 120);
    std::vector<std::pair<double, int32_t>> looks;
    while (playing() && wall_seconds() < started + 10) {
        looks.emplace_back(clock.now(), position());
        std::this_thread::sleep_for(std::chrono::milliseconds(37));
    }
    ASSERT_NO_FATAL_FAILURE(wait_for_stop(1));
    EXPECT_GE(wall_seconds() - started, 1.5);
    EXPECT_EQ(position(), 150);
    // Once the sound runs, the position moves with the clock. The device's first figures are its
    // guesses (a loaded machine or the sanitizers' build starts a stream tens of milliseconds
    // late), so the comparison starts once the drive has looked at it a few times: from then on
    // three frames apart at most, for two readings each a frame's floor and a server that runs
    // a little late now and then. A position counted from what was handed over would be ahead by
    // the device's whole buffer, and one that ran by itself would drift away.
    ASSERT_GT(looks.size(), 10u);
    size_t moved = 0;
    while (moved < looks.size() && looks[moved].second == 30) ++moved;
    size_t first = moved;
    while (first < looks.size() && looks[first].first - looks[moved].first < SETTLED_SECONDS) ++first;
    ASSERT_GT(looks.size(), first + 5) << "too few looks once the sound ran";
    for (size_t k = first + 1; k < looks.size(); ++k)
        EXPECT_NEAR(looks[k].second - looks[first].second, (looks[k].first - looks[first].first) * 75, 3) << k;
    if (recorded()) {
        const std::vector<int64_t> places = heard_places();
        EXPECT_EQ(place_runs(places), (std::vector<std::pair<int64_t, int64_t>>{{30 * 588, 150 * 588 - 1}}));
    }
}

TEST_P(PlaybackOnEveryOutput, PauseResumeAndSearchAreHeardOnTheSample) {
    const double played_at = wall_seconds();
    cd_play(*drives, D, 0, RIP_FRAMES);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    cd_pause(*drives, D);
    const double paused_after = wall_seconds() - played_at;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the device has its say on where
    const int32_t paused_at = position();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(position(), paused_at);  // a paused drive stands
    // Where the sound stopped: some of it heard, and never more than the time it had (a loaded
    // machine starts it late, never early).
    EXPECT_GT(paused_at, 0);
    EXPECT_LE(paused_at, paused_after * 75 + 1);
    cd_resume(*drives, D);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const double search_key_at = wall_seconds();
    const int32_t before_search = position();
    cd_stop(*drives, D);
    const double sound_ran_on = wall_seconds() - search_key_at;
    cd_play(*drives, D, before_search + 375, 60);
    ASSERT_NO_FATAL_FAILURE(wait_for_stop(10));
    EXPECT_EQ(position(), before_search + 375 + 60);
    if (!recorded()) return;
    int64_t silence = 0;
    const auto runs = place_runs(heard_places(&silence));
    std::string shown;
    for (const auto& [a, b] : runs) shown += " " + std::to_string(a) + ".." + std::to_string(b);
    // The pause was heard as silence, and the sound went on after it with no pair twice and none
    // lost: one run from the start to the search, which restarts on its frame, at once.
    EXPECT_GE(silence, 44100 * 0.3);
    std::vector<std::pair<int64_t, int64_t>> joined = runs;
    if (GetParam() == ALSA_TO_SOUND_SERVER && joined.size() == 3 &&
        std::llabs(joined[1].first - (joined[0].second + 1)) < 44100 * 0.05) {
        // ALSA's plug-in says how much it has still to play from the sound server's timing as it
        // last asked for it, and counts what this test's server (a null sink that never takes back
        // what it rendered) had rendered as unheard: the resume repeats or skips a few milliseconds.
        joined[0].second = joined[1].second;
        joined.erase(joined.begin() + 1);
    }
    ASSERT_EQ(joined.size(), 2u) << shown;
    EXPECT_EQ(joined[0].first, 0);
    // The sound stopped where the position stood, give or take the time the stop took to reach
    // the drive's thread (a few milliseconds, tens on a loaded machine).
    EXPECT_GE(joined[0].second / 588.0, before_search - 0.05 * 75);
    EXPECT_LE(joined[0].second / 588.0, before_search + (0.05 + sound_ran_on + LOADED_THREAD_SECONDS) * 75);
    EXPECT_EQ(joined[1], std::make_pair(int64_t{before_search + 375} * 588, int64_t{before_search + 435} * 588 - 1));
}

TEST_P(PlaybackOnEveryOutput, ANewVolumeIsHeardWithinFiftyMilliseconds) {
    cd_play(*drives, D, 0, RIP_FRAMES);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const double key_at = clock.now();
    const int32_t at_key = position();
    cd_set_volume(*drives, D, 128, 64, 255, 255);
    const double key_taken = clock.now() - key_at;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The sound goes on, as loud as asked, by the clock (the sleep may run long).
    EXPECT_NEAR(position(), at_key + (clock.now() - key_at) * 75, 8);
    if (!recorded()) return;
    cd_stop(*drives, D);
    const auto runs = place_runs(heard_places());
    ASSERT_GE(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 0);
    // Heard within 50 ms of the key on an idle machine; a loaded one may take longer to run the
    // drive's thread, which is not the sink's doing.
    EXPECT_GE(runs[0].second / 588.0, at_key - 0.05 * 75);
    EXPECT_LE(runs[0].second / 588.0, at_key + (0.05 + key_taken + LOADED_THREAD_SECONDS) * 75);
}

INSTANTIATE_TEST_SUITE_P(Outputs, PlaybackOnEveryOutput,
                         testing::Values(NULL_OUTPUT, ALSA_WITHOUT_DEVICE, ALSA_TO_SOUND_SERVER, SOUND_SERVER),
                         output_name);

namespace {
// A drive playing a ramp rip to a private sound server whose sink is a pipe paced by the clock:
// what the sink's FIFO is handed, and when, is what a sound card would play.
struct HeardRig {
    PrivatePulse pulse;
    std::unique_ptr<TimedRecording> recording;
    SystemClock clock;
    TempFolder dir;
    std::unique_ptr<LocalDrives> drives;

    bool start(const AudioChoice& choice, std::string& why) {
        pulse.pipe_sink = true;
        if (!pulse.start(why)) return false;
        pulse.use_here();
        recording = std::make_unique<TimedRecording>(pulse.fifo());
        if (!recording->open()) {
            why = "the pipe sink's FIFO does not open";
            return false;
        }
        drives = ramp_rip_drives(dir, clock, choice, 1500);
        return true;
    }
    int32_t position() { return drive_position(drives->drive_snapshot(0), clock.now()); }
    // The disc frame the device was playing at `at`; -1 when nothing of the ramp was.
    int32_t heard_frame(const std::vector<int64_t>& places, double at) const {
        const double index = recording->pair_heard_at(at);
        if (index < 0 || index >= static_cast<double>(places.size())) return -1;
        const int64_t place = places[static_cast<size_t>(index)];
        return place < 0 ? -1 : static_cast<int32_t>(place / 588);
    }
};

std::string frames_shown(const std::vector<int>& errors) {
    std::string shown;
    for (const int e : errors) shown += " " + std::to_string(e);
    return shown;
}
}  // namespace

// The frame a playing drive reports is the frame being heard: the panel, the lyrics and every
// search start from it.
TEST(PlaybackHeard, TheFrameReportedIsTheFrameBeingPlayed) {
    const std::pair<const char*, AudioChoice> outputs[] = {{"pulse", AudioChoice{AUDIO_PULSE, ""}},
                                                          {"alsa:pulse", AudioChoice{AUDIO_ALSA, "pulse"}}};
    for (const auto& [name, choice] : outputs) {
        HeardRig rig;
        std::string why;
        if (!rig.start(choice, why)) GTEST_SKIP() << "no private sound server: " << why;
        cd_play(*rig.drives, D, 0, 1500);
        std::vector<std::pair<double, int32_t>> looks;
        const double until = wall_seconds() + 4;
        while (wall_seconds() < until) {
            looks.emplace_back(rig.clock.now(), rig.position());
            std::this_thread::sleep_for(std::chrono::milliseconds(31));
        }
        cd_stop(*rig.drives, D);
        rig.drives.reset();
        rig.recording->stop();
        const std::vector<int64_t> places = ramp_places(rig.recording->samples(), BASE);
        std::vector<int> errors;
        for (const auto& [at, shown] : looks) {
            const int32_t heard = rig.heard_frame(places, at);
            if (heard >= 30) errors.push_back(shown - heard);  // once the sound has settled
        }
        ASSERT_GE(errors.size(), 30u) << name;
        std::vector<int> sorted = errors;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted[sorted.size() / 2], 0) << name << ": frames shown less heard:" << frames_shown(errors);
        const auto within = std::count_if(errors.begin(), errors.end(), [](int e) { return std::abs(e) <= 1; });
        EXPECT_GE(within * 10, static_cast<long>(errors.size()) * 9) << name << ":" << frames_shown(errors);
    }
}

// Each resume goes on from the pair after the last one heard, after a short pause and after one
// long enough for the drive to let go of its device: exactly on the sound server's own
// connection. Through ALSA's plug-in for it, what the server had already taken for its device
// when the pause came counts as unheard but is played out, so a resume may repeat that much
// (about 30 ms; 50 on a loaded machine); it never skips.
TEST(PlaybackHeard, AResumeGoesOnFromTheNextPairNotHeard) {
    constexpr int64_t ALSA_REPEATS_AT_MOST = SINK_RATE / 20;
    const std::pair<const char*, AudioChoice> outputs[] = {{"pulse", AudioChoice{AUDIO_PULSE, ""}},
                                                          {"alsa:pulse", AudioChoice{AUDIO_ALSA, "pulse"}}};
    for (const auto& [name, choice] : outputs) {
        const bool exact = choice.kind == AUDIO_PULSE;
        HeardRig rig;
        std::string why;
        if (!rig.start(choice, why)) GTEST_SKIP() << "no private sound server: " << why;
        cd_play(*rig.drives, D, 0, 1500);
        std::vector<int32_t> paused_at;
        for (const double pause_seconds : {0.4, PLAYBACK_RELEASE_SECONDS + 1.0}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            cd_pause(*rig.drives, D);
            std::this_thread::sleep_for(std::chrono::duration<double>(pause_seconds));
            paused_at.push_back(rig.position());
            cd_resume(*rig.drives, D);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        cd_stop(*rig.drives, D);
        rig.drives.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        rig.recording->stop();
        std::vector<int64_t> places = ramp_places(rig.recording->samples(), BASE);
        places.erase(std::remove(places.begin(), places.end(), -1), places.end());
        const auto runs = place_runs(places);
        std::string shown;
        for (const auto& [a, b] : runs) shown += " " + std::to_string(a) + ".." + std::to_string(b);
        ASSERT_EQ(runs.size(), exact ? 1u : 3u) << name << ":" << shown;
        EXPECT_EQ(runs[0].first, 0) << name << ":" << shown;
        for (size_t k = 1; k < runs.size(); ++k) {
            const int64_t repeated = runs[k - 1].second + 1 - runs[k].first;
            EXPECT_GE(repeated, 0) << name << ": skipped at a resume:" << shown;
            EXPECT_LE(repeated, ALSA_REPEATS_AT_MOST) << name << ":" << shown;
            // While paused the drive shows the frame it goes on from.
            EXPECT_EQ(paused_at[k - 1], runs[k].first / 588) << name << ":" << shown;
        }
    }
}
