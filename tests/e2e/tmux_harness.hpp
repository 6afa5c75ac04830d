#pragma once
// Runs the real tunedek binary in a tmux terminal on a private socket, sends keys and reads
// the screen back. Each harness has its own runtime directory, library directory and a
// short drive-server idle time, so nothing outlives the test.
#include <map>
#include <string>
#include <vector>

struct TmuxHarness {
    std::string socket;
    std::string session = "t";
    std::string work_dir;     // temporary: runtime dir, library, fixtures, exit code
    std::map<std::string, std::string> env;
    int columns = 80;
    int rows = 25;
    std::string config_file = "/dev/null";  // tmux's settings
    std::string binary = TUNEDEK_BINARY;     // the program start() runs

    TmuxHarness();
    ~TmuxHarness();
    TmuxHarness(const TmuxHarness&) = delete;
    TmuxHarness& operator=(const TmuxHarness&) = delete;

    // Writes a file under work_dir; returns its path.
    std::string write_file(const std::string& name, const std::string& content);
    // Starts `binary` with `args` in a fresh terminal of columns x rows.
    void start(const std::vector<std::string>& args = {});
    // The shell command that runs the binary with `args` in work_dir and keeps its exit code.
    std::string player_command(const std::vector<std::string>& args) const;
    // Starts `script` (a shell command) in a fresh terminal of columns x rows.
    void start_script(const std::string& script);
    // The process id of what runs in the terminal; 0 when it cannot be read.
    int pane_pid();
    // tmux send-keys names: "F1", "M-x", "C-Left", "Enter", or literal text with literal = true.
    void send_keys(const std::string& keys, bool literal = false);
    std::string capture(bool colours = false);
    std::string row(int row_number);  // 1-based, as shown (UTF-8)
    // `length` cells of a row from `column` (1-based), as UTF-8.
    std::string cells(int row_number, int column, int length);
    // Polls the screen until `text` appears (or disappears); bounded, generous for slow machines.
    bool wait_for(const std::string& text, double seconds = 10);
    bool wait_gone(const std::string& text, double seconds = 10);
    bool wait_row(int row_number, const std::string& text, double seconds = 10);
    // Polls until the cells differ from `was`.
    bool wait_cells(int row_number, int column, int length, const std::string& want, double seconds = 10);
    bool wait_cells_change(int row_number, int column, int length, const std::string& was, double seconds = 10);
    // Waits for the program to end; its exit code, or -1 when it is still running.
    int wait_exit(double seconds = 10);
    std::string tmux_format(const std::string& format);  // tmux display -p
};

// Shell quoting of one word.
std::string shell_quote(const std::string& text);
// Runs the binary without a terminal; returns its exit code and fills `output` (stdout+stderr).
int run_plain(const std::map<std::string, std::string>& env, const std::vector<std::string>& args, std::string& output);
// Ends the drive servers that serve `runtime_dir` (a test's XDG_RUNTIME_DIR).
void end_drive_servers(const std::string& runtime_dir);
// The processes of the program's server mode that serve `runtime_dir`.
std::vector<int> drive_server_pids(const std::string& runtime_dir);
// The IDNUM of a .disc fixture: its length in frames, track 1 to the lead-out, as six digits.
std::string idnum_of(const std::string& disc);
// A silent 12-track disc as a .disc fixture.
std::string twelve_track_disc();
// The bytes of a file the program wrote; "" when there is none.
std::string file_contents(const std::string& path);
// Polls until the file holds `part`; bounded, generous for a loaded machine.
bool wait_for_file_text(const std::string& path, const std::string& part, double seconds = 15);

// One cell of the terminal as capture-pane -e gives it: the glyph and the ANSI colours
// (0-15; -1 for the terminal's default).
struct CapturedCell {
    std::string glyph;
    int fg = -1, bg = -1;
};

// The rows of a capture-pane -e, cell by cell.
std::vector<std::vector<CapturedCell>> parse_capture(const std::string& capture);
