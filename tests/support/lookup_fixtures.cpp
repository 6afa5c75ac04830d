#include "support/lookup_fixtures.hpp"

#include <nlohmann/json.hpp>

namespace {
nlohmann::json credit(const std::string& name) {
    return nlohmann::json::array({{{"name", name}, {"joinphrase", ""}, {"artist", {{"name", name}}}}});
}
}  // namespace

std::string musicbrainz_answer(const std::string& disc_id, const std::vector<FixtureRelease>& releases) {
    nlohmann::json list = nlohmann::json::array();
    for (const FixtureRelease& r : releases) {
        nlohmann::json tracks = nlohmann::json::array();
        int position = 0;
        for (const std::string& track : r.tracks) {
            ++position;
            const size_t slash = track.find(" / ");
            const std::string artist = slash == std::string::npos ? r.artist : track.substr(0, slash);
            const std::string title = slash == std::string::npos ? track : track.substr(slash + 3);
            tracks.push_back({{"position", position},
                              {"number", std::to_string(position)},
                              {"title", title},
                              {"length", 200000},
                              {"artist-credit", credit(artist)},
                              {"recording", {{"title", title}, {"artist-credit", credit(artist)}}}});
        }
        nlohmann::json medium = {{"position", 1},
                                 {"format", r.format},
                                 {"track-count", r.tracks.size()},
                                 {"discs", nlohmann::json::array({{{"id", disc_id}}})},
                                 {"tracks", tracks}};
        list.push_back({{"id", "00000000-0000-0000-0000-000000000000"},
                        {"title", r.title},
                        {"date", r.date},
                        {"country", r.country},
                        {"artist-credit", credit(r.artist)},
                        {"media", nlohmann::json::array({medium})}});
    }
    return nlohmann::json({{"id", disc_id}, {"releases", list}}).dump();
}

std::string gnudb_query_answer(const std::vector<std::string>& match_lines) {
    if (match_lines.size() == 1) return "200 " + match_lines[0] + "\r\n";
    std::string text = "211 Found inexact matches, list follows (until terminating `.')\r\n";
    for (const std::string& line : match_lines) text += line + "\r\n";
    return text + ".\r\n";
}

std::string gnudb_read_answer(const std::string& category, const std::string& disc_id, const FixtureRelease& release) {
    std::string text = "210 " + category + " " + disc_id + " CD database entry follows (until terminating `.')\r\n";
    text += "# xmcd\r\n#\r\n# Track frame offsets:\r\n#\t150\r\n#\r\nDISCID=" + disc_id + "\r\n";
    text += "DTITLE=" + release.artist + " / " + release.title + "\r\nDYEAR=" + release.date + "\r\nDGENRE=Rock\r\n";
    for (size_t k = 0; k < release.tracks.size(); ++k)
        text += "TTITLE" + std::to_string(k) + "=" + release.tracks[k] + "\r\n";
    return text + "EXTD=\r\nPLAYORDER=\r\n.\r\n";
}
