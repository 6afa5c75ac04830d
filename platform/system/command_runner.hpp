#pragma once
// Runs an external program with arguments and waits for it; never through a shell.
#include <string>
#include <vector>

class TerminalSession;

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Returns the exit status, or -1 when the program could not be started.
    virtual int run(const std::vector<std::string>& argv) = 0;
    // The same for a program that uses the terminal itself (a text editor): the player's screen
    // hands the terminal over and takes it back when the program ends. The caller repaints.
    virtual int run_in_terminal(const std::vector<std::string>& argv) { return run(argv); }
    // The same with the program's input, output and errors on /dev/null, for programs run while
    // the screen is shown: nothing they print may land on it, and no key meant for it is read.
    virtual int run_quietly(const std::vector<std::string>& argv) { return run(argv); }
};

class ExecCommandRunner final : public CommandRunner {
public:
    explicit ExecCommandRunner(TerminalSession* session = nullptr) : session_(session) {}
    int run(const std::vector<std::string>& argv) override;
    int run_in_terminal(const std::vector<std::string>& argv) override;
    int run_quietly(const std::vector<std::string>& argv) override;

private:
    TerminalSession* session_;
};

class RecordingCommandRunner final : public CommandRunner {
public:
    std::vector<std::vector<std::string>> commands;
    std::vector<bool> quiet;  // per command: run with its output discarded
    int terminal_handovers = 0;
    int status = 0;  // what every run returns
    int run(const std::vector<std::string>& argv) override { return record(argv, false); }
    int run_quietly(const std::vector<std::string>& argv) override { return record(argv, true); }
    int run_in_terminal(const std::vector<std::string>& argv) override {
        ++terminal_handovers;
        return run(argv);
    }

private:
    int record(const std::vector<std::string>& argv, bool discarded) {
        commands.push_back(argv);
        quiet.push_back(discarded);
        return status;
    }
};

// Splits a command line from a settings or font file into words as a shell splits them (blanks
// between words; '...', "..." and backslashes quote), so that what the file says is one
// program and its arguments: nothing is expanded, redirected or run by a shell.
std::vector<std::string> split_command_words(const std::string& line);
// The program's path on PATH (or as given when it holds a "/"), "" when there is none.
std::string find_program(const std::string& program);
