#pragma once
// The sound of a physical disc, read ahead of the play on a thread of its own, so that a slow or
// failing drive never holds up the drive's audio thread for long and never the player: the
// reader keeps some seconds of sound in hand, a render waits a bounded time for what is not read
// yet, and a sector that cannot be read sounds as silence.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/drives/disc_source.hpp"
#include "platform/drives/drive_toc.hpp"

constexpr int32_t SAMPLES_PER_FRAME = 2 * 588;  // stereo pairs of one sector, interleaved

// Where the sectors come from: the drive through libcdio-paranoia, or a test's own. Used by the
// reader thread alone.
class SectorSource {
public:
    virtual ~SectorSource() = default;
    // Takes the device; false when it cannot be had now.
    virtual bool open() = 0;
    // Lets go of it, so that the door can be unlocked or the tray opened.
    virtual void close() = 0;
    // Reads the sector at HSG frame `frame` into `out` (SAMPLES_PER_FRAME samples); false when it
    // cannot be read, with `out` silent. Frames are asked for in order, except after a seek.
    virtual bool read(int32_t frame, int16_t* out) = 0;
};

struct ReadAheadSetup {
    int32_t ahead_frames = 10 * 75;   // read this far past what has been played
    int32_t history_frames = 3 * 75;  // and keep this much of what was, for a resume just behind
    // A render waits at most this long for a sector (a drive spinning up takes a few seconds);
    // after that it gives silence, and gives it without waiting until the reader catches up.
    double wait_seconds = 5;
    // The device is let go of after this long without a render.
    double idle_seconds = 5;
    // A source that would not open is tried again after this long.
    double reopen_seconds = 1;
};

class ReadAheadAudio final : public DiscAudio {
public:
    // `ranges` are the disc's frames with sound; every other frame sounds as silence, unread.
    // `lead_out` is the HSG frame after the last one.
    ReadAheadAudio(std::unique_ptr<SectorSource> source, std::vector<AudioRange> ranges, int32_t lead_out,
                   ReadAheadSetup setup = {});
    ~ReadAheadAudio() override;
    ReadAheadAudio(const ReadAheadAudio&) = delete;
    ReadAheadAudio& operator=(const ReadAheadAudio&) = delete;

    void render(int32_t redbook_frame, int32_t frame_count, int16_t* stereo_out) override;

    // A render waiting now gives silence at once: the drive took a command.
    void interrupt();
    // For good: the reader lets go of the device (returns once it has, unless a read is stuck)
    // and stops; every render gives silence.
    void close();
    // While held, the reader keeps the device shut. Returns once it is.
    void hold_device();
    void release_device();

    // Sectors that could not be read, and renders that gave up waiting.
    int64_t failed_reads() const;
    int64_t timeouts() const;

private:
    void run();
    bool wants_reading() const;  // with lock_ held
    void retarget(int32_t frame);
    int16_t* slot(int32_t frame) { return ring_.data() + static_cast<size_t>(frame % capacity_) * SAMPLES_PER_FRAME; }

    std::unique_ptr<SectorSource> source_;  // the reader's alone
    const std::vector<AudioRange> ranges_;
    const int32_t lead_out_;
    const ReadAheadSetup setup_;
    const int32_t capacity_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<int16_t> ring_;
    int32_t window_start_ = 0, window_end_ = 0;  // the frames held
    int32_t consumed_ = 0;                       // the frame after the last one rendered
    uint64_t target_ = 0;                        // advances with each jump of the window
    uint64_t interrupts_ = 0;
    bool behind_ = false;  // a render gave up waiting: no more waits until a sector comes
    bool closed_ = false;
    int holds_ = 0;
    bool source_open_ = false;
    double last_render_ = 0;
    int64_t failed_reads_ = 0, timeouts_ = 0;
    std::thread reader_;
};
