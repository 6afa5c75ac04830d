#pragma once
// A drive's sound. While the drive plays, a thread of its own reads the range from the disc's
// sound and hands it to the drive's sink, at the drive's channel volumes and the output gain:
// set on the sink's own volume where it has one, else scaled here, and what is queued written
// again when they change. It keeps the drive's heard position (what was handed over less what
// the device has still to play) in the drive's state, to the sample, and ends the play once its
// last frame is heard. It needs no request to keep going, so the sound never waits on the player.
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

constexpr int32_t PLAYBACK_BLOCK_FRAMES = 8;  // frames read from the disc at a time
// A sink is let go of after this long with nothing to play.
constexpr double PLAYBACK_RELEASE_SECONDS = 5;
// A new volume is heard this soon: what is queued beyond it is taken back and written again.
constexpr int64_t PLAYBACK_REWRITE_KEEP_PAIRS = 441;
// While a sink cannot yet say when its sound is heard, and a few times after a play starts, the
// thread looks again soon: first after this long, then twice as long each time.
constexpr double PLAYBACK_SETTLE_SECONDS = 0.01;
constexpr int PLAYBACK_SETTLE_LOOKS = 4;

// Amplitude factors of the two channels (1 = as recorded).
struct ChannelGains {
    double left = 1, right = 1;
    bool operator==(const ChannelGains&) const = default;
};

// Scales stereo pairs: left by `left`, right by `right`, rounded and clipped.
void scale_channels(int16_t* stereo, size_t pairs, double left, double right);

// Where the drives' output passes on its way to their sinks: the sound card, whose DSP input
// hears it and whose mixer levels apply to it. Called from the drives' audio threads.
class PlaybackTap {
public:
    virtual ~PlaybackTap() = default;
    // `pairs` stereo pairs of drive `drive` (0 for D:) as on the disc, before any volume, the
    // first to be heard at `heard_at` (the drives' clock).
    virtual void pass(size_t drive, const int16_t* stereo, int64_t pairs, double heard_at) = 0;
    // What the drive was to sound from `heard_at` on is thrown away unheard.
    virtual void cut(size_t drive, double heard_at) = 0;
    // The drive's channel volumes (255 = as recorded), heard from now on. Returns the gain the
    // output has after them: the card's mixer levels.
    virtual ChannelGains set_volume(size_t drive, uint8_t left, uint8_t right) = 0;
};

// What the drives of one process share: the gain of their output when no tap gives it, the
// tap, and a wake-up for whoever shows the drives' states to others, signalled each time an
// audio thread has moved a drive's heard position or ended its play.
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
    // Makes the thread look at the drive and the output gain at once: after every command and
    // every change of the mixer.
    void wake() { wake_.signal(); }
    // Called by the thread with `lock` held, with the drive's state as it now stands, each time
    // it has moved the heard position or ended the play: whoever shows the state to others
    // copies it there without being woken. Unset, the thread signals the output's `moved`
    // instead. Call with `lock` held.
    using StatePublisher = std::function<void(size_t index, const DriveState& state)>;
    void set_publisher(StatePublisher publisher) { publisher_ = std::move(publisher); }

private:
    // The play being sounded. Places are stereo pairs from the disc's HSG frame 0.
    struct Cursor {
        uint32_t serial = 0;     // 0: none
        int64_t begin = 0;       // the first pair of the play's sound
        int64_t end = 0;         // the pair after its last
        int32_t offset = 0;      // pairs from the play's start frame to `begin`
        int64_t handed = 0;      // pairs of the play handed to the sink
        int64_t tapped = 0;      // pairs of the play passed to the tap
        int64_t last_heard = 0;  // pairs heard at the last measurement
        bool played_out = false;
        int looks = 0;                 // measurements of the play so far
        int64_t last_delay = -1;       // at the last measurement, once all was handed over
        double last_delay_at = 0;
        std::vector<int16_t> block;
        int64_t block_begin = 0, block_pairs = 0;  // the pairs the block holds, scaled for the sink
    };

    void run();
    // Hands the sink as much of the play as it takes.
    void fill(DiscAudio& audio);
    // The drive's volumes and the output gain as they now stand, on the sink's volume or in
    // the scaling; what is queued at other levels is written again.
    void apply_levels(const std::array<uint8_t, 4>& volume);
    void rewrite_queued();
    // Silences what is queued; `paused` tells the drive the pair where its sound stopped.
    void stop_sounding(bool paused);
    void fall_back_to_null_sink();
    // Drops what the sink has queued, and tells the tap: how many pairs of the play went unheard.
    int64_t drop_queued();
    // Hands the drive's state to the publisher (with `lock` held), or signals that it moved.
    void publish_locked(bool& published);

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
    std::array<uint8_t, 4> volume_{};  // the drive's volumes the levels were made from
    ChannelGains levels_;               // what the listener is to hear
    ChannelGains scale_;                // what the thread scales by ({1, 1} where the sink does it)
    bool levels_known_ = false;
    std::thread thread_;
};
