#include "platform/audio/ffmpeg_file.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr int IO_BUFFER_BYTES = 1 << 16;
// Longer than any disc could hold: no file is decoded further.
constexpr int64_t LONGEST_SECONDS = 999 * 60;
// A seek starts decoding this long before the sample wanted: a lossy decoder needs a frame or
// two before its output is the sound, and a demuxer may place the seek a little late.
constexpr double SEEK_PREROLL_SECONDS = 0.1;
// Forward moves shorter than this decode on instead of seeking.
constexpr double DECODE_ON_SECONDS = 2.0;
// Containers of audio; nothing that names other files or addresses (playlists, concat, HLS).
constexpr const char* DEMUXERS =
    "mov,mp4,m4a,3gp,3g2,mj2,wv,ape,tta,asf,matroska,webm,aac,ogg,flac,wav,w64,aiff,caf,mpc,mpc8,tak,ac3,eac3,dts,"
    "truehd,mlp,shn,dsf";

std::once_flag quiet_once;

void quiet_ffmpeg() {
    std::call_once(quiet_once, [] { av_log_set_callback([](void*, int, const char*, va_list) {}); });
}

struct Source {
    int fd = -1;
    int64_t position = 0;
    int64_t size = 0;
};

int read_source(void* opaque, uint8_t* buffer, int size) {
    auto* source = static_cast<Source*>(opaque);
    ssize_t got = 0;
    do {
        got = ::pread(source->fd, buffer, static_cast<size_t>(size), static_cast<off_t>(source->position));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return AVERROR(EIO);
    if (got == 0) return AVERROR_EOF;
    source->position += got;
    return static_cast<int>(got);
}

int64_t seek_source(void* opaque, int64_t offset, int whence) {
    auto* source = static_cast<Source*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return source->size;
    int64_t to = -1;
    if (whence == SEEK_SET) to = offset;
    if (whence == SEEK_CUR) to = source->position + offset;
    if (whence == SEEK_END) to = source->size + offset;
    if (to < 0) return AVERROR(EINVAL);
    source->position = to;
    return to;
}

// A demuxer that wants another file (a reference in an MPEG-4 file) gets none.
int refuse_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

}  // namespace

struct FfmpegDecoder {
    Source source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* convert = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int32_t rate = 0, channels = 0;
    int64_t samples = 0;   // the length given out
    int64_t priming = 0;   // decoded samples before the sound's first (an iTunSMPB delay FFmpeg kept)
    int64_t first_pts = AV_NOPTS_VALUE;  // of the first sample decoded from the start
    int64_t last_pts = AV_NOPTS_VALUE;   // of the frame decoded last
    // Lossy streams: each decoded frame's time stamp and its first sample, as counted from the
    // start. Their time stamps are not sample-exact (milliseconds, or off by the priming).
    std::vector<std::pair<int64_t, int64_t>> frame_starts;
    bool exact_pts = false;  // a lossless stream's time stamps count its samples
    std::vector<int16_t> pending;  // decoded, interleaved, from raw sample `pending_first` on
    int64_t pending_first = 0;
    size_t pending_at = 0;   // sample frames of `pending` already given
    bool placed = true;      // pending_first is known
    bool ended = false;
    std::string problem;

    FfmpegDecoder() = default;
    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;
    ~FfmpegDecoder() {
        close_streams();
        if (source.fd >= 0) ::close(source.fd);
    }

    void close_streams() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&convert);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }

    int64_t raw_next() const { return pending_first + static_cast<int64_t>(pending_at); }
    int64_t pending_count() const { return static_cast<int64_t>(pending.size()) / std::max(1, channels); }
};

void FfmpegDecoderDelete::operator()(FfmpegDecoder* decoder) const { delete decoder; }

namespace {

bool fail(FfmpegDecoder& d, const std::string& why) {
    d.problem = why;
    return false;
}

std::string error_text(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// Opens the demuxer and the decoder on the descriptor, at the start of the file.
bool open_streams(FfmpegDecoder& d) {
    d.close_streams();
    d.source.position = 0;
    auto* buffer = static_cast<uint8_t*>(av_malloc(IO_BUFFER_BYTES));
    if (!buffer) return fail(d, "out of memory");
    d.io = avio_alloc_context(buffer, IO_BUFFER_BYTES, 0, &d.source, read_source, nullptr, seek_source);
    if (!d.io) {
        av_free(buffer);
        return fail(d, "out of memory");
    }
    d.format = avformat_alloc_context();
    if (!d.format) return fail(d, "out of memory");
    d.format->pb = d.io;
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    d.format->io_open = refuse_open;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", DEMUXERS, 0);
    av_dict_set(&options, "protocol_whitelist", "", 0);
    const int opened = avformat_open_input(&d.format, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) return fail(d, "Format not recognised");
    if (avformat_find_stream_info(d.format, nullptr) < 0) return fail(d, "no audio stream found");
    d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (d.stream < 0) return fail(d, "no audio stream found");
    const AVStream* stream = d.format->streams[d.stream];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) return fail(d, std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id));
    d.codec = avcodec_alloc_context3(decoder);
    if (!d.codec || avcodec_parameters_to_context(d.codec, stream->codecpar) < 0) return fail(d, "out of memory");
    d.codec->pkt_timebase = stream->time_base;
    d.codec->thread_count = 1;
    const int ready = avcodec_open2(d.codec, decoder, nullptr);
    if (ready < 0) return fail(d, "cannot decode: " + error_text(ready));
    d.rate = d.codec->sample_rate;
    d.channels = d.codec->ch_layout.nb_channels;
    if (d.rate <= 0 || d.channels <= 0 || d.channels > 64) return fail(d, "no sample rate or channels");
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, d.channels);
    AVChannelLayout in_layout{};
    if (d.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&in_layout, &d.codec->ch_layout) < 0)
        av_channel_layout_default(&in_layout, d.channels);
    const int made = swr_alloc_set_opts2(&d.convert, &layout, AV_SAMPLE_FMT_S16, d.rate, &in_layout,
                                         d.codec->sample_fmt, d.rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    av_channel_layout_uninit(&in_layout);
    if (made < 0 || swr_init(d.convert) < 0) return fail(d, "cannot convert its samples");
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame) return fail(d, "out of memory");
    d.pending.clear();
    d.pending_first = 0;
    d.pending_at = 0;
    d.placed = true;
    d.ended = false;
    return true;
}

// The decoded frame's samples, appended to `pending` as 16-bit interleaved.
bool take_frame(FfmpegDecoder& d) {
    const int count = d.frame->nb_samples;
    if (count <= 0) return true;
    const int64_t pts = d.frame->pts != AV_NOPTS_VALUE ? d.frame->pts : d.frame->best_effort_timestamp;
    if (d.first_pts == AV_NOPTS_VALUE && d.pending_first == 0 && d.pending.empty()) d.first_pts = pts;
    d.last_pts = pts;
    if (!d.placed) {
        if (pts == AV_NOPTS_VALUE || d.first_pts == AV_NOPTS_VALUE) return false;
        if (!d.frame_starts.empty()) {
            const auto found = std::lower_bound(d.frame_starts.begin(), d.frame_starts.end(), std::make_pair(pts, int64_t{-1}));
            if (found == d.frame_starts.end() || found->first != pts) return false;
            d.pending_first = found->second;
        } else if (d.exact_pts) {
            d.pending_first =
                av_rescale_q(pts - d.first_pts, d.format->streams[d.stream]->time_base, AVRational{1, d.rate});
        } else {
            return false;
        }
        d.pending.clear();
        d.pending_at = 0;
        d.placed = true;
    }
    const size_t before = d.pending.size();
    const int room = swr_get_out_samples(d.convert, count);
    if (room <= 0) return true;
    d.pending.resize(before + static_cast<size_t>(room) * static_cast<size_t>(d.channels));
    auto* out = reinterpret_cast<uint8_t*>(d.pending.data() + before);
    const int got = swr_convert(d.convert, &out, room, const_cast<const uint8_t**>(d.frame->extended_data), count);
    d.pending.resize(before + static_cast<size_t>(std::max(got, 0)) * static_cast<size_t>(d.channels));
    return got >= 0;
}

// Decodes the next frame of the stream into `pending`; false at its end or on a fault.
bool decode_more(FfmpegDecoder& d) {
    while (!d.ended) {
        const int received = avcodec_receive_frame(d.codec, d.frame);
        if (received == 0) {
            const bool taken = take_frame(d);
            av_frame_unref(d.frame);
            if (!taken) {
                d.ended = true;
                return false;
            }
            return true;
        }
        if (received == AVERROR_EOF) break;
        if (received != AVERROR(EAGAIN)) break;
        const int read = av_read_frame(d.format, d.packet);
        if (read < 0) {
            avcodec_send_packet(d.codec, nullptr);  // the decoder gives what it still holds
            continue;
        }
        if (d.packet->stream_index == d.stream) {
            // A damaged packet is skipped, as a player would.
            avcodec_send_packet(d.codec, d.packet);
        }
        av_packet_unref(d.packet);
    }
    d.ended = true;
    return false;
}

// Drops what lies before raw sample `raw` from `pending`, decoding on as far as it.
bool decode_to(FfmpegDecoder& d, int64_t raw) {
    while (d.placed && raw >= d.pending_first + d.pending_count()) {
        const int64_t end = d.pending_first + d.pending_count();
        d.pending.clear();
        d.pending_at = 0;
        d.pending_first = end;
        if (!decode_more(d)) return false;
    }
    if (!d.placed || raw < d.pending_first) return false;
    d.pending_at = static_cast<size_t>(raw - d.pending_first);
    return true;
}

// iTunSMPB: " 00000000 DELAY PADDING LENGTH ..." in hex. False when there is none.
bool itunes_gapless(const AVFormatContext* format, const AVStream* stream, int64_t& delay, int64_t& length) {
    const AVDictionaryEntry* entry = av_dict_get(format->metadata, "iTunSMPB", nullptr, 0);
    if (!entry) entry = av_dict_get(stream->metadata, "iTunSMPB", nullptr, 0);
    if (!entry || !entry->value) return false;
    unsigned long long fields[4] = {};
    if (std::sscanf(entry->value, " %llx %llx %llx %llx", &fields[0], &fields[1], &fields[2], &fields[3]) != 4)
        return false;
    if (fields[3] == 0 || fields[1] > (1u << 20)) return false;
    delay = static_cast<int64_t>(fields[1]);
    length = static_cast<int64_t>(fields[3]);
    return true;
}

// The length of the sound in sample frames, and the priming samples to leave out; the decoder
// is left at the start.
bool measure(FfmpegDecoder& d) {
    const AVStream* stream = d.format->streams[d.stream];  // until the streams are opened again
    const int64_t most = int64_t{d.rate} * LONGEST_SECONDS;
    const bool from_zero = stream->start_time == AV_NOPTS_VALUE || stream->start_time == 0;
    // MPEG-4, WavPack, APE and TTA count in samples: their length (an edit list's, without the
    // last frame's padding) and time stamps are exact.
    const bool in_samples = stream->time_base.num == 1 && stream->time_base.den == d.rate;
    int64_t counted = -1;
    d.frame_starts.clear();
    d.exact_pts = in_samples;
    if (in_samples && from_zero && stream->duration > 0 && stream->duration != AV_NOPTS_VALUE) {
        counted = stream->duration;
    } else {
        // Otherwise a stream is as long as it decodes, and where each frame starts is noted.
        counted = 0;
        bool rising = true;
        while (counted <= most && decode_more(d)) {
            if (d.last_pts != AV_NOPTS_VALUE) {
                rising = rising && (d.frame_starts.empty() || d.frame_starts.back().first < d.last_pts);
                d.frame_starts.emplace_back(d.last_pts, counted);
            }
            counted += d.pending_count();
            d.pending.clear();
        }
        // Without a time stamp on every frame, in order, a seek cannot tell where it landed.
        if (!rising) d.frame_starts.clear();
        if (!open_streams(d)) return false;
    }
    if (counted < 0 || counted > most) return fail(d, "its length cannot be told: it would last longer than 999 minutes");
    int64_t delay = 0, length = 0;
    d.priming = 0;
    if (itunes_gapless(d.format, d.format->streams[d.stream], delay, length) && length <= counted) {
        // FFmpeg leaves the delay in when nothing else in the file says it: then the decoded
        // samples hold it and the sound both.
        if (counted >= delay + length) d.priming = delay;
        counted = length;
    }
    d.samples = counted;
    // The first frame tells where the stream's time starts; the sound starts after the priming.
    d.first_pts = AV_NOPTS_VALUE;
    if (decode_more(d)) decode_to(d, d.priming);
    return true;
}

bool open_decoder(FfmpegDecoder& d) {
    quiet_ffmpeg();
    struct stat st {};
    if (::fstat(d.source.fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(d, "not a regular file");
    d.source.size = st.st_size;
    return open_streams(d) && measure(d);
}

FfmpegInfo info_of(const FfmpegDecoder& d, bool readable) {
    FfmpegInfo info;
    info.readable = readable;
    info.problem = readable ? std::string() : (d.problem.empty() ? "Format not recognised" : d.problem);
    if (readable) {
        info.samples = d.samples;
        info.sample_rate = d.rate;
        info.channels = d.channels;
    }
    return info;
}

}  // namespace

FfmpegInfo probe_ffmpeg_descriptor(int fd) {
    FfmpegDecoder d;
    d.source.fd = ::dup(fd);
    if (d.source.fd < 0) {
        FfmpegInfo info;
        info.problem = "cannot be read";
        return info;
    }
    const bool readable = open_decoder(d);
    return info_of(d, readable);
}

FfmpegFile open_ffmpeg_descriptor(int fd, FfmpegInfo& info) {
    FfmpegFile d(new FfmpegDecoder);
    d->source.fd = fd;
    const bool readable = open_decoder(*d);
    info = info_of(*d, readable);
    if (!readable) return nullptr;
    return d;
}

bool ffmpeg_seek(FfmpegDecoder& d, int64_t sample) {
    if (sample < 0 || sample > d.samples) return false;
    const int64_t raw = sample + d.priming;
    const int64_t here = d.raw_next();
    if (d.placed && raw >= d.pending_first && raw <= here + static_cast<int64_t>(DECODE_ON_SECONDS * d.rate))
        return decode_to(d, raw);
    const AVStream* stream = d.format->streams[d.stream];
    const auto preroll = static_cast<int64_t>(SEEK_PREROLL_SECONDS * d.rate);
    if (d.first_pts != AV_NOPTS_VALUE && raw > preroll) {
        const int64_t ts = d.first_pts + av_rescale_q(raw - preroll, AVRational{1, d.rate}, stream->time_base);
        if (av_seek_frame(d.format, d.stream, ts, AVSEEK_FLAG_BACKWARD) >= 0) {
            avcodec_flush_buffers(d.codec);
            d.pending.clear();
            d.pending_at = 0;
            d.placed = false;
            d.ended = false;
            if (decode_more(d) && d.placed && d.pending_first <= raw && decode_to(d, raw)) return true;
        }
    }
    // From the start, decoding as far as the sample: slow, but always right.
    const int64_t first_pts = d.first_pts;
    if (!open_streams(d)) return false;
    d.first_pts = first_pts;
    if (!decode_more(d)) return raw == 0 && sample <= d.samples;
    return decode_to(d, raw);
}

int64_t ffmpeg_read(FfmpegDecoder& d, int16_t* samples, int64_t frames) {
    int64_t done = 0;
    const int64_t left = d.samples - (d.raw_next() - d.priming);
    frames = std::min(frames, left);
    while (done < frames && d.placed) {
        const int64_t have = d.pending_count() - static_cast<int64_t>(d.pending_at);
        if (have <= 0) {
            const int64_t end = d.pending_first + d.pending_count();
            d.pending.clear();
            d.pending_at = 0;
            d.pending_first = end;
            if (!decode_more(d)) break;
            continue;
        }
        const int64_t take = std::min(have, frames - done);
        const auto from = d.pending.begin() + static_cast<ptrdiff_t>(d.pending_at) * d.channels;
        std::copy(from, from + static_cast<ptrdiff_t>(take) * d.channels, samples + done * d.channels);
        d.pending_at += static_cast<size_t>(take);
        done += take;
    }
    return done;
}
