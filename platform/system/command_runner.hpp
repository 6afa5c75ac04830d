#pragma once
// Runs an external program with arguments and waits for it; never through a shell.
#include <string>
#include <vector>

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Returns the exit status, or -1 when the program could not be started.
    virtual int run(const std::vector<std::string>& argv) = 0;
};

class ExecCommandRunner final : public CommandRunner {
public:
    int run(const std::vector<std::string>& argv) override;
};

class RecordingCommandRunner final : public CommandRunner {
public:
    std::vector<std::vector<std::string>> commands;
    int run(const std::vector<std::string>& argv) override {
        commands.push_back(argv);
        return 0;
    }
};

// Splits a command line from a settings or font file into words at blanks, so that what the
// file says is one program and its arguments, never shell syntax.
std::vector<std::string> split_command_words(const std::string& line);
