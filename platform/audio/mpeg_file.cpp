#include "platform/audio/mpeg_file.hpp"

#include <mpg123.h>
#include <unistd.h>

#include <cstring>

#include "platform/system/files.hpp"

struct MpegDecoder {
    mpg123_handle* handle = nullptr;
    int fd = -1;  // the decoder reads it, and leaves closing it to us
    int32_t channels = 2;
};

void MpegDecoderDelete::operator()(MpegDecoder* decoder) const {
    if (!decoder) return;
    if (decoder->handle) {
        mpg123_close(decoder->handle);
        mpg123_delete(decoder->handle);
    }
    if (decoder->fd >= 0) ::close(decoder->fd);
    delete decoder;
}

namespace {
std::string text_of(const mpg123_string* text) {
    if (!text || !text->p || text->fill == 0) return "";
    return std::string(text->p, strnlen(text->p, text->fill));
}

std::string field(const char* bytes, size_t size) { return std::string(bytes, strnlen(bytes, size)); }

void read_tags(mpg123_handle* handle, MpegInfo& info) {
    mpg123_id3v1* v1 = nullptr;
    mpg123_id3v2* v2 = nullptr;
    if (mpg123_id3(handle, &v1, &v2) != MPG123_OK) return;
    if (v2) {
        info.title = text_of(v2->title);
        info.artist = text_of(v2->artist);
        info.album = text_of(v2->album);
        for (size_t k = 0; k < v2->texts; ++k)
            if (std::memcmp(v2->text[k].id, "TRCK", 4) == 0) info.track_number = text_of(&v2->text[k].text);
    }
    if (v1) {
        // Version 1 tags carry no character set: the reader of the text decides.
        if (info.title.empty()) info.title = field(v1->title, sizeof v1->title);
        if (info.artist.empty()) info.artist = field(v1->artist, sizeof v1->artist);
        if (info.album.empty()) info.album = field(v1->album, sizeof v1->album);
        if (info.track_number.empty() && v1->comment[28] == 0 && v1->comment[29] != 0)
            info.track_number = std::to_string(static_cast<unsigned char>(v1->comment[29]));
    }
}

std::string problem_of(mpg123_handle* handle, int error) {
    return handle ? mpg123_strerror(handle) : mpg123_plain_strerror(error);
}
}  // namespace

MpegFile open_mpeg_file(const std::string& path, MpegInfo& info) {
    info = MpegInfo{};
    if (mpg123_init() != MPG123_OK) {
        info.problem = "the MPEG decoder cannot start";
        return nullptr;
    }
    int error = MPG123_OK;
    MpegFile decoder(new MpegDecoder);
    decoder->handle = mpg123_new(nullptr, &error);
    mpg123_handle* h = decoder->handle;
    if (!h) {
        info.problem = problem_of(nullptr, error);
        return nullptr;
    }
    // Quiet: its warnings would land on the screen. Gapless: the encoder's padding is no audio.
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
    // Only a regular file, opened without waiting: never a pipe that would hold the drive up.
    decoder->fd = open_regular_file(path, info.problem);
    if (decoder->fd < 0) {
        info.problem = unnamed_problem(path, info.problem);
        return nullptr;
    }
    if (mpg123_open_fd(h, decoder->fd) != MPG123_OK) {
        info.problem = problem_of(h, error);
        return nullptr;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0) {
        info.problem = "no MPEG audio in it";
        return nullptr;
    }
    // The tags stand before the first frame, which opening has read.
    read_tags(h, info);
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, MPG123_ENC_SIGNED_16);
    // Every frame is counted: a header's guess at the length is wrong for VBR without an info frame.
    if (mpg123_scan(h) != MPG123_OK) {
        info.problem = problem_of(h, error);
        return nullptr;
    }
    const off_t length = mpg123_length(h);
    info.samples = length > 0 ? static_cast<int64_t>(length) : 0;
    info.sample_rate = static_cast<int32_t>(rate);
    info.channels = channels;
    info.readable = true;
    decoder->channels = channels;
    mpg123_seek(h, 0, SEEK_SET);
    return decoder;
}

MpegInfo probe_mpeg_file(const std::string& path) {
    MpegInfo info;
    open_mpeg_file(path, info);
    return info;
}

bool mpeg_seek(MpegDecoder& decoder, int64_t sample) {
    return mpg123_seek(decoder.handle, static_cast<off_t>(sample), SEEK_SET) == static_cast<off_t>(sample);
}

int64_t mpeg_read(MpegDecoder& decoder, int16_t* samples, int64_t frames) {
    const size_t frame_bytes = sizeof(int16_t) * static_cast<size_t>(decoder.channels);
    size_t done = 0;
    int result = MPG123_NEW_FORMAT;
    // The first read after opening or seeking may only announce the format.
    for (int tries = 0; tries < 3 && result == MPG123_NEW_FORMAT && done == 0; ++tries)
        result = mpg123_read(decoder.handle, reinterpret_cast<unsigned char*>(samples),
                             static_cast<size_t>(frames) * frame_bytes, &done);
    return static_cast<int64_t>(done / frame_bytes);
}
