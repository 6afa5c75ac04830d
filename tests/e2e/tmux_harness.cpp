#include "e2e/tmux_harness.hpp"

#include <utf8proc.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

namespace {
std::string quote(const std::string& text) { return shell_quote(text); }

std::string run_capture(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

void pause_a_little() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

std::string make_work_dir() {
    char pattern[] = "/tmp/tunedek-e2e-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

std::string env_prefix(const std::map<std::string, std::string>& env) {
    std::string prefix = "env";
    for (const auto& [key, value] : env) prefix += " " + key + "=" + quote(value);
    return prefix;
}
}  // namespace

TmuxHarness::TmuxHarness() {
    work_dir = make_work_dir();
    socket = "tunedek-" + std::filesystem::path(work_dir).filename().string();
    std::filesystem::create_directories(work_dir + "/run");
    std::filesystem::create_directories(work_dir + "/library");
    ::chmod((work_dir + "/run").c_str(), 0700);
    env["XDG_RUNTIME_DIR"] = work_dir + "/run";
    env["TUNEDEK"] = work_dir + "/library";
    // Settings and a library of the program's own choosing stay in the test's folder too.
    env["XDG_CONFIG_HOME"] = work_dir + "/config";
    env["XDG_DATA_HOME"] = work_dir + "/data";
    env["TUNEDEK_AUDIO"] = "null";
    env["TUNEDEK_DRIVE_IDLE"] = "3";
    // No test reaches the internet: a test that wants lookups serves them and says where.
    env["TUNEDEK_LOOKUP"] = "off";
    env["TERM"] = "xterm-256color";
    env["LANG"] = "C.UTF-8";
    // The terminal the tests run in must not decide how the player draws in tmux.
    for (const char* name : {"KITTY_WINDOW_ID", "ALACRITTY_WINDOW_ID", "ALACRITTY_SOCKET"}) env[name] = "";
}

TmuxHarness::~TmuxHarness() {
    std::system(("tmux -L " + socket + " kill-server >/dev/null 2>&1").c_str());
    end_drive_servers(env["XDG_RUNTIME_DIR"]);
    std::error_code ignored;
    std::filesystem::remove_all(work_dir, ignored);
}

std::string TmuxHarness::write_file(const std::string& name, const std::string& content) {
    const std::string path = work_dir + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

void TmuxHarness::start(const std::vector<std::string>& args) { start_script(player_command(args)); }

std::string TmuxHarness::player_command(const std::vector<std::string>& args) const {
    std::string command = env_prefix(env) + " " + quote(binary);
    for (const auto& a : args) command += " " + quote(a);
    return "cd " + quote(work_dir) + " && " + command + "; echo $? > " + quote(work_dir + "/exit-code");
}

int TmuxHarness::pane_pid() {
    const std::string pid = tmux_format("#{pane_pid}");
    return pid.empty() ? 0 : std::atoi(pid.c_str());
}

void TmuxHarness::start_script(const std::string& script) {
    const std::string tmux = "tmux -L " + socket + " -f " + quote(config_file) + " new-session -d -s " + session +
                             " -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
                             quote("sh -c " + quote(script) + "; sleep 600");
    std::system(tmux.c_str());
    std::system(("tmux -L " + socket + " set-option -g status off >/dev/null 2>&1").c_str());
    std::system(("tmux -L " + socket + " resize-window -t " + session + " -x " + std::to_string(columns) + " -y " +
                 std::to_string(rows) + " >/dev/null 2>&1").c_str());
}

void TmuxHarness::send_keys(const std::string& keys, bool literal) {
    std::system(("tmux -L " + socket + " send-keys -t " + session + (literal ? " -l " : " ") + quote(keys)).c_str());
}

std::string TmuxHarness::capture(bool colours) {
    return run_capture("tmux -L " + socket + " capture-pane -p " + (colours ? "-e " : "") + "-t " + session);
}

std::string TmuxHarness::row(int row_number) {
    std::istringstream lines(capture());
    std::string line;
    for (int r = 1; std::getline(lines, line); ++r)
        if (r == row_number) return line;
    return "";
}

std::string TmuxHarness::cells(int row_number, int column, int length) {
    const std::string line = row(row_number);
    std::string out;
    int cell = 1;
    // Columns as the terminal counts them: a wide character takes two, a mark joins the
    // character before it.
    for (size_t i = 0; i < line.size();) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t len = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(line.data() + i),
                                                static_cast<utf8proc_ssize_t>(line.size() - i), &cp);
        if (len < 1) len = 1;
        // A spacing vowel sign takes a column of its own, as the C library's wcwidth says.
        const int width = cp < 0 ? 1 : utf8proc_category(cp) == UTF8PROC_CATEGORY_MC ? 1 : utf8proc_charwidth(cp);
        const int at = width == 0 && cell > 1 ? cell - 1 : cell;
        if (at >= column && at < column + length) out += line.substr(i, static_cast<size_t>(len));
        i += static_cast<size_t>(len);
        cell += width == 0 ? 0 : width;
    }
    // capture-pane drops trailing blanks
    for (; cell < column + length; ++cell)
        if (cell >= column) out += ' ';
    return out;
}

bool TmuxHarness::wait_for(const std::string& text, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (capture().find(text) != std::string::npos) return true;
        pause_a_little();
    }
    return false;
}

bool TmuxHarness::wait_gone(const std::string& text, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (capture().find(text) == std::string::npos) return true;
        pause_a_little();
    }
    return false;
}

bool TmuxHarness::wait_row(int row_number, const std::string& text, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (row(row_number).find(text) != std::string::npos) return true;
        pause_a_little();
    }
    return false;
}

bool TmuxHarness::wait_cells(int row_number, int column, int length, const std::string& want, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (cells(row_number, column, length) == want) return true;
        pause_a_little();
    }
    return false;
}

bool TmuxHarness::wait_cells_change(int row_number, int column, int length, const std::string& was, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (cells(row_number, column, length) != was) return true;
        pause_a_little();
    }
    return false;
}

int TmuxHarness::wait_exit(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const std::string path = work_dir + "/exit-code";
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream in(path);
        int code = -1;
        if (in >> code) return code;
        pause_a_little();
    }
    return -1;
}

std::string TmuxHarness::tmux_format(const std::string& format) {
    std::string out = run_capture("tmux -L " + socket + " display -p -t " + session + " " + quote(format));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

namespace {
// A file of /proc, or "" when the process went while it was read.
std::string proc_file(const std::filesystem::path& path) {
    try {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return "";
    }
}

// The processes whose environment names `runtime_dir` as XDG_RUNTIME_DIR, and their command lines.
std::vector<std::pair<int, std::string>> processes_of(const std::string& runtime_dir) {
    const std::string marker = "XDG_RUNTIME_DIR=" + runtime_dir + std::string(1, '\0');
    std::vector<std::pair<int, std::string>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (proc_file(entry.path() / "environ").find(marker) == std::string::npos) continue;
        found.emplace_back(std::stoi(name), proc_file(entry.path() / "cmdline"));
    }
    return found;
}
}  // namespace

void end_drive_servers(const std::string& runtime_dir) {
    // A server whose disc still plays would stay; those of this test's runtime folder end here.
    for (const auto& [pid, command] : processes_of(runtime_dir)) ::kill(pid, SIGTERM);
}

std::vector<int> drive_server_pids(const std::string& runtime_dir) {
    std::vector<int> pids;
    for (const auto& [pid, command] : processes_of(runtime_dir))
        if (command.find("--drive-server") != std::string::npos) pids.push_back(pid);
    return pids;
}

int run_plain(const std::map<std::string, std::string>& env, const std::vector<std::string>& args, std::string& output) {
    std::map<std::string, std::string> offline = env;
    offline.emplace("TUNEDEK_LOOKUP", "off");
    std::string command = env_prefix(offline) + " " + quote(TUNEDEK_BINARY);
    for (const auto& a : args) command += " " + quote(a);
    command += " </dev/null 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    output.clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string idnum_of(const std::string& disc) {
    const auto frames_of = [](const std::string& msf) {
        int m = 0, s = 0, f = 0;
        std::sscanf(msf.c_str(), "%d:%d:%d", &m, &s, &f);
        return (m * 60 + s) * 75 + f;
    };
    const std::string first = disc.substr(0, 8);
    const std::string lead_out = disc.substr(disc.find("leadout ") + 8, 8);
    char text[16];
    std::snprintf(text, sizeof text, "%06d", frames_of(lead_out) - frames_of(first));
    return text;
}

std::string twelve_track_disc() {
    // Twelve tracks of 3 to 5 minutes; the lead-out at 48:32:17.
    return "00:02:00\n04:10:33\n07:45:12\n11:02:70\n15:20:00\n19:01:05\n22:40:40\n26:13:13\n30:00:00\n"
           "34:44:44\n39:10:10\n43:21:21\nleadout 48:32:17\n";
}

std::string file_contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::vector<CapturedCell>> parse_capture(const std::string& capture) {
    std::vector<std::vector<CapturedCell>> rows;
    int fg = -1, bg = -1;
    std::istringstream lines(capture);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<CapturedCell> row;
        for (size_t i = 0; i < line.size();) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                const size_t end = line.find('m', i);
                if (end == std::string::npos) break;
                std::vector<int> params;
                std::istringstream fields(line.substr(i + 2, end - i - 2));
                std::string field;
                while (std::getline(fields, field, ';')) params.push_back(field.empty() ? 0 : std::stoi(field));
                if (params.empty()) params.push_back(0);
                for (size_t k = 0; k < params.size(); ++k) {
                    const int p = params[k];
                    if (p == 0)
                        fg = bg = -1;
                    else if (p >= 30 && p <= 37)
                        fg = p - 30;
                    else if (p >= 90 && p <= 97)
                        fg = p - 90 + 8;
                    else if (p == 39)
                        fg = -1;
                    else if (p >= 40 && p <= 47)
                        bg = p - 40;
                    else if (p >= 100 && p <= 107)
                        bg = p - 100 + 8;
                    else if (p == 49)
                        bg = -1;
                    else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
                        (p == 38 ? fg : bg) = params[k + 2];
                        k += 2;
                    }
                }
                i = end + 1;
                continue;
            }
            size_t len = 1;
            const auto b = static_cast<unsigned char>(line[i]);
            if (b >= 0xF0)
                len = 4;
            else if (b >= 0xE0)
                len = 3;
            else if (b >= 0xC0)
                len = 2;
            row.push_back({line.substr(i, len), fg, bg});
            i += len;
        }
        rows.push_back(row);
    }
    return rows;
}


bool wait_for_file_text(const std::string& path, const std::string& part, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (file_contents(path).find(part) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
