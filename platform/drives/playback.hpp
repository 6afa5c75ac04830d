#pragma once
// A drive's sound. While the drive plays, a thread of its own reads the range from the disc's
// sound, scales it by the drive's channel volumes and the output gain, and hands it to the
// drive's sink. It keeps the drive's heard position (what was handed over less what the device
// has still to play) in the drive's state, and ends the play once its last frame is heard. It
// needs no request to keep going, so the sound never waits on the player.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/audio_sink.hpp"
#include "platform/clock/clock.hpp"
#include "platform/drives/disc_source.hpp"
#include "platform/drives/virtual_drive.hpp"

constexpr int32_t PLAYBACK_BLOCK_FRAMES = 2;  // frames read from the disc at a time
// A sink is let go of after this long with nothing to play.
constexpr double PLAYBACK_RELEASE_SECONDS = 5;

// Scales stereo pairs: left by volume[0], right by volume[1] (255 = as recorded), both by
// `gain` (1 = as recorded). Channels 2 and 3 have no output here.
void scale_channels(int16_t* stereo, size_t pairs, const std::array<uint8_t, 4>& volume, double gain);

// Where the drives' output passes on its way to their sinks, after the drive's own volumes:
// the sound card, whose mixer levels apply to it and whose DSP input hears it. Called from the
// drives' audio threads.
class PlaybackTap {
public:
    virtual ~PlaybackTap() = default;
    // `pairs` stereo pairs of drive `drive` (0 for D:), the first to be heard at `heard_at`
    // (the drives' clock); may change them in place.
    virtual void pass(size_t drive, int16_t* stereo, int64_t pairs, double heard_at) = 0;
    // What the drive was to sound from `heard_at` on is thrown away unheard.
    virtual void cut(size_t drive, double heard_at) = 0;
};

// What the drives of one process share: the gain of their output (the mixer's master and CD
// volumes together, when no tap applies them), the tap, and a wake-up for whoever shows the
// drives' states to others, signalled each time an audio thread has moved a drive's heard
// position or ended its play.
struct PlaybackOutput {
    std::atomic<double> gain{1.0};
    PlaybackTap* tap = nullptr;
    SinkWakeup moved;
};

class DrivePlayback {
public:
    // Drive `index` (0 for D:): `state` is guarded by `lock`, which the request path holds while
    // it answers. The sink is this drive's own; when it fails, the drive goes on on a null sink.
    DrivePlayback(size_t index, DriveState& state, std::mutex& lock, Clock& clock, std::shared_ptr<AudioSink> sink,
                  PlaybackOutput& output);
    ~DrivePlayback();
    DrivePlayback(const DrivePlayback&) = delete;
    DrivePlayback& operator=(const DrivePlayback&) = delete;

    // The disc's sound; nullptr for a silent disc, whose position runs by the clock. Marks the
    // drive audible or not. Call with `lock` held.
    void set_disc_audio(std::shared_ptr<DiscAudio> audio);
    // Makes the thread look at the drive at once: after every command.
    void wake() { wake_.signal(); }
    // Called by the thread with `lock` held, with the drive's state as it now stands, each time
    // it has moved the heard position or ended the play: whoever shows the state to others
    // copies it there without being woken. Unset, the thread signals the output's `moved`
    // instead. Call with `lock` held.
    using StatePublisher = std::function<void(size_t index, const DriveState& state)>;
    void set_publisher(StatePublisher publisher) { publisher_ = std::move(publisher); }

private:
    // The play being sounded.
    struct Cursor {
        uint32_t serial = 0;  // 0: none
        int32_t start = 0, end = 0;
        int32_t next_frame = 0;  // HSG: the next frame to read
        int64_t handed = 0;      // pairs of this play handed to the sink
        int64_t last_heard = 0;  // pairs heard at the last measurement
        std::vector<int16_t> block;
        int64_t block_pairs = 0, block_at = 0;  // pairs in the block, and handed of them
    };

    void run();
    // Hands the sink as much of the play as it takes.
    void fill(DiscAudio& audio, const std::array<uint8_t, 4>& volume, double gain);
    void fall_back_to_null_sink();
    // Drops what the sink has queued, and tells the tap.
    void drop_queued();

    const size_t index_;
    DriveState& state_;
    std::mutex& lock_;
    Clock& clock_;
    std::shared_ptr<AudioSink> sink_;
    PlaybackOutput& output_;
    std::shared_ptr<DiscAudio> audio_;  // guarded by lock_
    StatePublisher publisher_;          // guarded by lock_
    SinkWakeup wake_;
    std::atomic<bool> quit_{false};
    Cursor cursor_;
    std::thread thread_;
};
