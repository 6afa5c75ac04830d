#include "platform/system/command_runner.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system/terminal_session.hpp"

int ExecCommandRunner::run(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ExecCommandRunner::run_in_terminal(const std::vector<std::string>& argv) {
    const bool handed_over = session_ && session_->active();
    if (handed_over) session_->leave();
    const int status = run(argv);
    if (handed_over && session_->enter()) {
        // The program may have changed the terminal's size while it had it.
        session_->resize.pending = true;
    }
    return status;
}

std::vector<std::string> split_command_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}
