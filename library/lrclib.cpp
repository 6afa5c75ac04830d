#include "library/lrclib.hpp"

#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>

#include "library/metadata_lookup.hpp"
#include "platform/net/net_service.hpp"

namespace {
using Json = nlohmann::json;

// Records of a search looked at, at most: the best match is among the first.
constexpr size_t SEARCH_RECORDS = 50;

std::string query_text(const LrclibQuery& query, bool with_duration) {
    std::string text = "artist_name=" + percent_encoded(query.artist) + "&track_name=" + percent_encoded(query.title) +
                       "&album_name=" + percent_encoded(query.album);
    if (with_duration) text += "&duration=" + std::to_string(query.duration);
    return text;
}

std::string text_field(const Json& record, const char* key) {
    const auto field = record.find(key);
    return field != record.end() && field->is_string() ? field->get<std::string>() : "";
}

bool has_text(const std::string& text) { return text.find_first_not_of(" \t\r\n") != std::string::npos; }

// Synced lyrics when the record has them, else plain ones; false for neither.
bool record_lyrics(const Json& record, LrclibLyrics& lyrics) {
    if (!record.is_object()) return false;
    const std::string synced = text_field(record, "syncedLyrics"), plain = text_field(record, "plainLyrics");
    if (has_text(synced)) {
        lyrics = {synced, true};
        return true;
    }
    if (has_text(plain)) {
        lyrics = {plain, false};
        return true;
    }
    return false;
}
}  // namespace

std::string lrclib_get_url(const std::string& base, const LrclibQuery& query) {
    return base + "/api/get?" + query_text(query, true);
}

std::string lrclib_search_url(const std::string& base, const LrclibQuery& query) {
    return base + "/api/search?" + query_text(query, false);
}

LrclibAnswer parse_lrclib_record(const std::string& body, LrclibLyrics& lyrics) {
    const Json record = Json::parse(body, nullptr, false);
    if (record.is_discarded() || !record.is_object()) return LrclibAnswer::GARBAGE;
    return record_lyrics(record, lyrics) ? LrclibAnswer::FOUND : LrclibAnswer::NONE;
}

LrclibAnswer parse_lrclib_search(const std::string& body, const LrclibQuery& query, LrclibLyrics& lyrics) {
    const Json list = Json::parse(body, nullptr, false);
    if (list.is_discarded() || !list.is_array()) return LrclibAnswer::GARBAGE;
    bool found = false;
    for (size_t k = 0; k < list.size() && k < SEARCH_RECORDS; ++k) {
        const Json& record = list[k];
        if (!record.is_object()) continue;
        const auto duration = record.find("duration");
        if (duration == record.end() || !duration->is_number() ||
            std::fabs(duration->get<double>() - query.duration) > LRCLIB_DURATION_TOLERANCE)
            continue;
        LrclibLyrics candidate;
        if (!record_lyrics(record, candidate)) continue;
        if (found && (lyrics.synced || !candidate.synced)) continue;
        lyrics = std::move(candidate);
        found = true;
    }
    return found ? LrclibAnswer::FOUND : LrclibAnswer::NONE;
}

void lrclib_begin(LrclibState& lrclib, NetService& net, const LrclibQuery& query, const std::string& idnum,
                  int16_t track) {
    lrclib_cancel(lrclib, net);
    lrclib.query = query;
    lrclib.idnum = idnum;
    lrclib.track = track;
    lrclib.found = {};
    lrclib.failure.clear();
    lrclib.no_answer = false;
    lrclib.stage = LRCLIB_GET;
    lrclib.request = net.submit(lrclib_get_url(lrclib.url, query));
}

namespace {
LrclibEvent lrclib_answered(LrclibState& lrclib, NetService& net, LrclibStage stage, const HttpAnswer& answer) {
    // No exact match is a 404 to /api/get; a search may still find the track.
    if (stage == LRCLIB_GET && answer.status == 404) {
        lrclib.stage = LRCLIB_SEARCH;
        lrclib.request = net.submit(lrclib_search_url(lrclib.url, lrclib.query));
        return LRCLIB_NOTHING_YET;
    }
    if (answer.status == 404) return LRCLIB_NOT_FOUND;
    if (answer.status != 200) {
        lrclib.no_answer = answer.status == 0;
        lrclib.failure = !answer.failure.empty() ? answer.failure : "answer " + std::to_string(answer.status);
        return LRCLIB_FAILED;
    }
    const LrclibAnswer read = stage == LRCLIB_GET ? parse_lrclib_record(answer.body, lrclib.found)
                                                  : parse_lrclib_search(answer.body, lrclib.query, lrclib.found);
    if (read == LrclibAnswer::GARBAGE) {
        lrclib.failure = "an answer that is not LRCLIB's";
        return LRCLIB_FAILED;
    }
    return read == LrclibAnswer::FOUND ? LRCLIB_FOUND : LRCLIB_NOT_FOUND;
}
}  // namespace

LrclibEvent lrclib_step(LrclibState& lrclib, NetService& net) {
    if (lrclib.stage == LRCLIB_IDLE) return LRCLIB_NOTHING_YET;
    HttpAnswer answer;
    if (!net.take_answer(lrclib.request, answer)) return LRCLIB_NOTHING_YET;
    const LrclibStage stage = lrclib.stage;
    lrclib.stage = LRCLIB_IDLE;
    lrclib.request = 0;
    // Whatever an answer holds, it may end the question but never the player.
    try {
        return lrclib_answered(lrclib, net, stage, answer);
    } catch (const std::exception& error) {
        lrclib.stage = LRCLIB_IDLE;
        lrclib.request = 0;
        lrclib.found = {};
        lrclib.failure = std::string("an answer that could not be read (") + error.what() + ")";
        return LRCLIB_FAILED;
    }
}

void lrclib_cancel(LrclibState& lrclib, NetService& net) {
    if (lrclib.stage != LRCLIB_IDLE) net.forget(lrclib.request);
    lrclib.stage = LRCLIB_IDLE;
    lrclib.request = 0;
}
