/*
 * Keeps the table of environment variables in step with the code that reads them and with the two
 * documents that describe them. It works on the source tree itself, found through
 * TUNEDEK_SOURCE_DIR, so that tree has to be there when the tests run. One test scans the player's
 * code for the names it reads; the others build the expected text from each table row and look for
 * it word for word.
 */
#include "player/environment_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace {
// Read as binary so that line ends stay as they are. A path that cannot be read gives an empty
// string, and the searches in it then fail.
std::string source_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The variables of one row: "VISUAL, EDITOR" is two.
std::vector<std::string> names_of(const EnvironmentVariable& v) {
    std::vector<std::string> names;
    const std::string all(v.names);
    for (size_t begin = 0; begin < all.size();) {
        // The last name has no comma after it, so the missing match is cut to the text's length.
        // For "VISUAL, EDITOR" the ends are 6 and 14, and the next begin, 16, stops the loop.
        const size_t end = std::min(all.find(", ", begin), all.size());
        names.push_back(all.substr(begin, end - begin));
        begin = end + 2;
    }
    return names;
}

std::set<std::string> table_names() {
    std::set<std::string> names;
    for (const EnvironmentVariable& v : ENVIRONMENT_VARIABLES)
        for (const std::string& name : names_of(v)) names.insert(name);
    return names;
}
}  // namespace

// A variable read anywhere in the player's code and missing from the table is one --help, the
// manual page and the docs would keep quiet about.
TEST(EnvironmentTable, NamesEveryVariableThePlayerReads) {
    const std::set<std::string> listed = table_names();
    // Finds only names written as a literal in the call itself; the second group is the name. One
    // passed through a constant goes unnoticed.
    const std::regex read_call(R"re((getenv|environment|is_set)\("([A-Z][A-Z0-9_]*)"\))re");
    std::set<std::string> read;
    for (const char* floor : {"platform", "cdrom", "core", "tui", "config", "fonts", "lyrics", "library", "utils",
                              "views", "player"}) {
        const std::filesystem::path folder = std::string(TUNEDEK_SOURCE_DIR) + "/" + floor;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            const std::string text = source_file(entry.path());
            for (std::sregex_iterator m(text.begin(), text.end(), read_call), last; m != last; ++m)
                read.insert((*m)[2]);
        }
    }
    // Guards the loop below, which would pass with nothing to check if the pattern stopped
    // matching the code.
    EXPECT_GT(read.size(), 10u);
    for (const std::string& name : read) EXPECT_TRUE(listed.count(name)) << name << " is read but not in the table";
}

// The page and the manual say what --help says: each variable with what it does unset.
TEST(EnvironmentTable, TheDocsPageAndTheManualPageSayTheSame) {
    const std::string page = source_file(std::string(TUNEDEK_SOURCE_DIR) + "/docs/environment.md");
    const std::string manual = source_file(std::string(TUNEDEK_SOURCE_DIR) + "/docs/tunedek.1.scd.in");
    for (const EnvironmentVariable& v : ENVIRONMENT_VARIABLES) {
        std::string code_names;
        std::string bold_names;
        for (const std::string& name : names_of(v)) {
            code_names += (code_names.empty() ? "`" : ", `") + name + "`";
            bold_names += (bold_names.empty() ? "*" : ", *") + name + "*";
        }
        // Two names give "| `VISUAL`, `EDITOR` | ... |". The match is exact, so a changed wording
        // in the table has to be copied to the page and the manual.
        const std::string row = "| " + code_names + " | " + std::string(v.meaning) + " | " + std::string(v.unset) + " |";
        EXPECT_NE(page.find(row + "\n"), std::string::npos) << row;
        const std::string entry =
            bold_names + "\n\t" + std::string(v.meaning) + ". Unset: " + std::string(v.unset) + ".\n";
        EXPECT_NE(manual.find(entry), std::string::npos) << entry;
    }
}

TEST(EnvironmentTable, HelpWrapsEachEntryWithinEightyColumns) {
    const std::string help = environment_help_text();
    std::istringstream lines(help);
    // One column short of 80. The size counts bytes, so a character outside ASCII would count more
    // than once.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    EXPECT_NE(help.find("  TUNEDEK_LRCLIB_URL\n      another LRCLIB server (unset: https://lrclib.net)\n"),
              std::string::npos)
        << help;
}
