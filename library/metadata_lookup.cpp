#include "library/metadata_lookup.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <exception>

#include "platform/system/unicode_text.hpp"
#include "core/disc_record.hpp"
#include "library/disc_info.hpp"
#include "library/disc_titles.hpp"
#include "platform/net/net_service.hpp"

namespace {
using Json = nlohmann::json;

// What a reply may hold of one text before the record cuts it to its own limits.
std::string cut(const std::string& text) { return std::string(utf8_prefix(text, CARRIED_TEXT_LIMIT)); }

std::string text_at(const Json& object, const char* key) {
    if (!object.is_object()) return "";
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? cut(found->get<std::string>()) : "";
}

const Json* array_at(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? &*found : nullptr;
}

// "Artist & Other feat. Someone": each credited name and its join phrase.
std::string credit_text(const Json& object) {
    const Json* credits = array_at(object, "artist-credit");
    if (!credits) return "";
    std::string text;
    for (const Json& credit : *credits) {
        text += text_at(credit, "name") + text_at(credit, "joinphrase");
        if (text.size() > CARRIED_TEXT_LIMIT) break;
    }
    return cut(text);
}

// The medium of a release that holds our disc, and its place in the set (0-based); the first
// when none names it.
const Json* disc_medium(const Json& release, const std::string& disc_id, size_t& index) {
    const Json* media = array_at(release, "media");
    index = 0;
    if (!media || media->empty()) return nullptr;
    for (size_t k = 0; k < media->size(); ++k) {
        const Json* discs = array_at((*media)[k], "discs");
        if (!discs) continue;
        for (const Json& disc : *discs)
            if (text_at(disc, "id") == disc_id) {
                index = k;
                return &(*media)[k];
            }
    }
    return &media->front();
}

// The medium's own number in its set, or its place in the list when it gives none.
int medium_number(const Json& medium, size_t index) {
    const auto position = medium.is_object() ? medium.find("position") : Json::const_iterator();
    if (medium.is_object() && position != medium.end() && position->is_number_integer()) {
        const int64_t number = position->get<int64_t>();
        if (number >= 1 && number <= 999) return static_cast<int>(number);
    }
    return static_cast<int>(index) + 1;
}

ReleaseChoice release_choice(const Json& release, const std::string& disc_id) {
    ReleaseChoice choice;
    choice.service = "MusicBrainz";
    choice.titles.disc = CarriedText{text_at(release, "title"), credit_text(release)};
    choice.year = text_at(release, "date").substr(0, 4);
    choice.country = text_at(release, "country");
    size_t index = 0;
    const Json* medium = disc_medium(release, disc_id, index);
    if (!medium) return choice;
    choice.format = text_at(*medium, "format");
    const size_t count = array_at(release, "media")->size();
    if (count > 1) {
        choice.disc_count = static_cast<int>(std::min<size_t>(count, 999));
        choice.disc_number = medium_number(*medium, index);
        choice.medium_title = text_at(*medium, "title");
    }
    const Json* tracks = array_at(*medium, "tracks");
    if (!tracks) return choice;
    for (const Json& track : *tracks) {
        if (choice.titles.tracks.size() >= CARRIED_TRACK_LIMIT) break;
        std::string title = text_at(track, "title");
        std::string artist = credit_text(track);
        const auto recording = track.is_object() ? track.find("recording") : Json::const_iterator();
        if (track.is_object() && recording != track.end()) {
            if (title.empty()) title = text_at(*recording, "title");
            if (artist.empty()) artist = credit_text(*recording);
        }
        choice.titles.tracks.push_back(CarriedText{title, artist});
    }
    return choice;
}

// ---- CDDB text answers ------------------------------------------------------------------------

std::vector<std::string> answer_lines(const std::string& body) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < body.size()) {
        size_t end = body.find('\n', at);
        if (end == std::string::npos) end = body.size();
        std::string line = body.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

int status_code(const std::string& line) {
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2])))
        return -1;
    if (line.size() > 3 && line[3] != ' ') return -1;
    return std::stoi(line.substr(0, 3));
}

enum class MatchLine { GOOD, SHORT, UNSAFE };

// "rock 7c0b5e0c Artist / Title"
MatchLine match_line(const std::string& line, GnudbMatch& match) {
    const size_t first = line.find(' ');
    if (first == std::string::npos || first == 0) return MatchLine::SHORT;
    const size_t second = line.find(' ', first + 1);
    if (second == std::string::npos || second == first + 1) return MatchLine::SHORT;
    match = GnudbMatch{line.substr(0, first), line.substr(first + 1, second - first - 1), cut(line.substr(second + 1))};
    const auto safe = [](const std::string& word) {
        return std::all_of(word.begin(), word.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    };
    return safe(match.category) && safe(match.disc_id) ? MatchLine::GOOD : MatchLine::UNSAFE;
}

std::string unescape_xmcd(const std::string& value) {
    std::string out;
    for (size_t k = 0; k < value.size(); ++k) {
        if (value[k] != '\\' || k + 1 == value.size()) {
            out += value[k];
            continue;
        }
        const char next = value[++k];
        out += next == 'n' || next == 't' ? ' ' : next;
    }
    return out;
}


std::string plus_joined(const std::string& words) {
    std::string out = words;
    std::replace(out.begin(), out.end(), ' ', '+');
    return out;
}

// ---- The steps --------------------------------------------------------------------------------

void note_failure(LookupState& lookup, const std::string& service, const std::string& why, bool timed_out) {
    if (!lookup.failure.empty()) return;
    lookup.failure = service + ": " + why;
    lookup.timed_out = timed_out;
}

void ask(LookupState& lookup, NetService& net, LookupStage stage, const std::string& url) {
    lookup.stage = stage;
    lookup.request = net.submit(url);
}

void ask_gnudb_query(LookupState& lookup, NetService& net) {
    ask(lookup, net, LOOKUP_GNUDB_QUERY,
        gnudb_command_url(lookup.gnudb_url, lookup.gnudb_hello,
                          "cddb query " + lookup.freedb_id + " " + lookup.toc_words));
}

// The next gnudb entry to read, or false when all wanted have been read.
bool ask_next_gnudb_read(LookupState& lookup, NetService& net) {
    if (lookup.gnudb_next >= lookup.gnudb_matches.size() || lookup.gnudb_next >= MAX_GNUDB_READS) return false;
    const GnudbMatch& match = lookup.gnudb_matches[lookup.gnudb_next++];
    ask(lookup, net, LOOKUP_GNUDB_READ,
        gnudb_command_url(lookup.gnudb_url, lookup.gnudb_hello, "cddb read " + match.category + " " + match.disc_id));
    return true;
}

LookupEvent finish(LookupState& lookup, LookupEvent event) {
    lookup.stage = LOOKUP_IDLE;
    lookup.request = 0;
    return event;
}

LookupEvent end_without_release(LookupState& lookup) {
    return finish(lookup, lookup.failure.empty() ? LOOKUP_NOT_FOUND : LOOKUP_FAILED);
}

// Why an answer that came is of no use, or "" when it is.
std::string unusable(const HttpAnswer& answer) {
    if (!answer.failure.empty()) return answer.failure;
    if (answer.status != 200) return "it answered " + std::to_string(answer.status);
    return "";
}

LookupEvent musicbrainz_answered(LookupState& lookup, NetService& net, const HttpAnswer& answer) {
    // A disc MusicBrainz does not know is a 404 with an error text.
    if (answer.failure.empty() && answer.status == 404) {
        ask_gnudb_query(lookup, net);
        return LOOKUP_NOTHING_YET;
    }
    const std::string why = unusable(answer);
    if (!why.empty()) {
        note_failure(lookup, "MusicBrainz", why, answer.timed_out);
    } else {
        std::vector<ReleaseChoice> releases;
        const ServiceAnswer parsed = parse_musicbrainz_answer(answer.body, lookup.musicbrainz_id, releases);
        if (parsed == ServiceAnswer::FOUND) {
            lookup.found = std::move(releases);
            return finish(lookup, LOOKUP_FOUND);
        }
        if (parsed == ServiceAnswer::GARBAGE) note_failure(lookup, "MusicBrainz", "its answer makes no sense", false);
    }
    ask_gnudb_query(lookup, net);
    return LOOKUP_NOTHING_YET;
}

LookupEvent gnudb_query_answered(LookupState& lookup, NetService& net, const HttpAnswer& answer) {
    const std::string why = unusable(answer);
    if (!why.empty()) {
        note_failure(lookup, "gnudb", why, answer.timed_out);
        return end_without_release(lookup);
    }
    const ServiceAnswer parsed = parse_gnudb_query(answer.body, lookup.gnudb_matches);
    if (parsed == ServiceAnswer::GARBAGE) note_failure(lookup, "gnudb", "its answer makes no sense", false);
    if (parsed != ServiceAnswer::FOUND) return end_without_release(lookup);
    lookup.gnudb_next = 0;
    ask_next_gnudb_read(lookup, net);
    return LOOKUP_NOTHING_YET;
}

LookupEvent gnudb_read_answered(LookupState& lookup, NetService& net, const HttpAnswer& answer) {
    const std::string why = unusable(answer);
    ReleaseChoice release;
    if (!why.empty()) {
        note_failure(lookup, "gnudb", why, answer.timed_out);
    } else if (parse_gnudb_read(answer.body, release) == ServiceAnswer::FOUND) {
        lookup.found.push_back(std::move(release));
    } else {
        note_failure(lookup, "gnudb", "its answer makes no sense", false);
    }
    if (ask_next_gnudb_read(lookup, net)) return LOOKUP_NOTHING_YET;
    if (lookup.found.empty()) return end_without_release(lookup);
    lookup.failure.clear();
    return finish(lookup, LOOKUP_FOUND);
}
}  // namespace

// "Artist / Title" as xmcd joins them; a text without " / " is both.
CarriedText split_xmcd_title(const std::string& text, bool whole_is_title_only) {
    const size_t at = text.find(" / ");
    if (at == std::string::npos) return CarriedText{text, whole_is_title_only ? "" : text};
    return CarriedText{text.substr(at + 3), text.substr(0, at)};
}

std::string percent_encoded(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string musicbrainz_disc_url(const std::string& base, const std::string& disc_id) {
    return base + "/ws/2/discid/" + percent_encoded(disc_id) + "?inc=recordings+artist-credits&cdstubs=no&fmt=json";
}

std::string gnudb_command_url(const std::string& base, const std::string& hello, const std::string& command) {
    return base + "/~cddb/cddb.cgi?cmd=" + plus_joined(command) + "&hello=" + hello + "&proto=6";
}

std::string gnudb_hello(const std::string& email, const std::string& version) {
    const size_t at = email.find('@');
    std::string user = "anonymous", host = "localhost";
    if (at != std::string::npos && at > 0 && at + 1 < email.size()) {
        user = email.substr(0, at);
        host = email.substr(at + 1);
    }
    return percent_encoded(user) + "+" + percent_encoded(host) + "+Tunedek+" + percent_encoded(version);
}

ServiceAnswer parse_musicbrainz_answer(const std::string& body, const std::string& disc_id,
                                       std::vector<ReleaseChoice>& releases) {
    releases.clear();
    const Json root = Json::parse(body, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return ServiceAnswer::GARBAGE;
    const Json* found = array_at(root, "releases");
    if (!found) return root.contains("error") ? ServiceAnswer::NONE : ServiceAnswer::GARBAGE;
    for (const Json& release : *found) {
        if (releases.size() >= MAX_RELEASES) break;
        if (!release.is_object()) continue;
        releases.push_back(release_choice(release, disc_id));
    }
    return releases.empty() ? ServiceAnswer::NONE : ServiceAnswer::FOUND;
}

ServiceAnswer parse_gnudb_query(const std::string& body, std::vector<GnudbMatch>& matches) {
    matches.clear();
    const std::vector<std::string> lines = answer_lines(body);
    if (lines.empty()) return ServiceAnswer::GARBAGE;
    const int code = status_code(lines[0]);
    GnudbMatch match;
    if (code == 202) return ServiceAnswer::NONE;
    if (code == 200) {
        // A line too short to name an entry ("200" alone) names none to read.
        const MatchLine read = lines[0].size() > 4 ? match_line(lines[0].substr(4), match) : MatchLine::SHORT;
        if (read == MatchLine::UNSAFE) return ServiceAnswer::GARBAGE;
        if (read == MatchLine::SHORT) return ServiceAnswer::NONE;
        matches.push_back(match);
        return ServiceAnswer::FOUND;
    }
    if (code != 210 && code != 211) return ServiceAnswer::GARBAGE;
    for (size_t k = 1; k < lines.size() && lines[k] != "."; ++k)
        if (match_line(lines[k], match) == MatchLine::GOOD && matches.size() < MAX_RELEASES) matches.push_back(match);
    return matches.empty() ? ServiceAnswer::NONE : ServiceAnswer::FOUND;
}

ServiceAnswer parse_gnudb_read(const std::string& body, ReleaseChoice& release) {
    const std::vector<std::string> lines = answer_lines(body);
    if (lines.empty() || status_code(lines[0]) != 210) return ServiceAnswer::GARBAGE;
    std::string disc_title, year;
    std::vector<std::string> tracks;
    bool seen_entry = false;
    for (size_t k = 1; k < lines.size() && lines[k] != "."; ++k) {
        const std::string& line = lines[k];
        if (line.empty() || line[0] == '#') continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals), value = unescape_xmcd(line.substr(equals + 1));
        // A key given on several lines continues its value.
        if (key == "DTITLE") {
            disc_title = cut(disc_title + value);
            seen_entry = true;
        } else if (key == "DYEAR") {
            year = cut(value);
        } else if (key.rfind("TTITLE", 0) == 0 && key.size() > 6 && key.size() <= 8 &&
                   std::all_of(key.begin() + 6, key.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            const size_t index = static_cast<size_t>(std::stoi(key.substr(6)));
            if (index >= CARRIED_TRACK_LIMIT) continue;
            if (tracks.size() <= index) tracks.resize(index + 1);
            tracks[index] = cut(tracks[index] + value);
            seen_entry = true;
        }
    }
    if (!seen_entry) return ServiceAnswer::GARBAGE;
    release = ReleaseChoice{};
    release.service = "gnudb";
    release.year = year;
    release.format = "CD";
    const CarriedText disc = split_xmcd_title(disc_title, false);
    release.titles.disc = disc;
    for (const std::string& track : tracks) release.titles.tracks.push_back(split_xmcd_title(track, true));
    return ServiceAnswer::FOUND;
}

void lookup_begin(LookupState& lookup, NetService& net, const DiscRecord& disc, int16_t drive,
                  const std::string& toc_words, bool by_hand, double now) {
    lookup_cancel(lookup, net);
    lookup.by_hand = by_hand;
    lookup.drive = drive;
    lookup.musicbrainz_id = disc.musicbrainz_id;
    lookup.freedb_id = disc.freedb_id;
    lookup.toc_words = toc_words;
    lookup.found.clear();
    lookup.gnudb_matches.clear();
    lookup.gnudb_next = 0;
    lookup.failure.clear();
    lookup.timed_out = false;
    lookup.stage = LOOKUP_MUSICBRAINZ_TURN;
    lookup_step(lookup, net, now);
}

LookupEvent lookup_step(LookupState& lookup, NetService& net, double now) {
    if (lookup.stage == LOOKUP_IDLE) return LOOKUP_NOTHING_YET;
    if (lookup.stage == LOOKUP_MUSICBRAINZ_TURN) {
        if (lookup.musicbrainz_id.empty()) {
            ask_gnudb_query(lookup, net);
            return LOOKUP_NOTHING_YET;
        }
        if (now < lookup.musicbrainz_last + MUSICBRAINZ_INTERVAL && now >= lookup.musicbrainz_last)
            return LOOKUP_NOTHING_YET;
        lookup.musicbrainz_last = now;
        ask(lookup, net, LOOKUP_MUSICBRAINZ, musicbrainz_disc_url(lookup.musicbrainz_url, lookup.musicbrainz_id));
        return LOOKUP_NOTHING_YET;
    }
    HttpAnswer answer;
    if (!net.take_answer(lookup.request, answer)) return LOOKUP_NOTHING_YET;
    // Whatever an answer holds, it may end the lookup but never the player.
    const LookupStage stage = lookup.stage;
    try {
        switch (stage) {
            case LOOKUP_MUSICBRAINZ:
                return musicbrainz_answered(lookup, net, answer);
            case LOOKUP_GNUDB_QUERY:
                return gnudb_query_answered(lookup, net, answer);
            case LOOKUP_GNUDB_READ:
                return gnudb_read_answered(lookup, net, answer);
            default:
                return LOOKUP_NOTHING_YET;
        }
    } catch (const std::exception& error) {
        lookup.failure.clear();
        note_failure(lookup, stage == LOOKUP_MUSICBRAINZ ? "MusicBrainz" : "gnudb",
                     std::string("its answer could not be read (") + error.what() + ")", false);
        lookup_cancel(lookup, net);
        return LOOKUP_FAILED;
    }
}

void lookup_cancel(LookupState& lookup, NetService& net) {
    if (lookup.request != 0) net.forget(lookup.request);
    lookup.request = 0;
    lookup.stage = LOOKUP_IDLE;
}

void apply_release(DiscRecord& disc, const ReleaseChoice& release, int16_t track_count) {
    disc.disc_title = default_disc_title(disc);
    for (int16_t t = 1; t <= MAX_TITLE_TRACKS; ++t) disc.track_titles[static_cast<size_t>(t)] = default_track_title(t);
    disc.title_parts.fill("");
    CarriedTitles titles;
    titles.sources[0] = release.titles;
    // The discs of a set are told apart by their titles.
    if (release.disc_count > 1) {
        std::string& title = titles.sources[0].disc.title;
        title += " (disc " + std::to_string(release.disc_number);
        title += release.medium_title.empty() ? ")" : ": " + release.medium_title + ")";
    }
    fill_carried_titles(disc, titles, track_count);
    disc.titles_carried = 0;
}
