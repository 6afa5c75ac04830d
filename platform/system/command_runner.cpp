#include "platform/system/command_runner.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/system/terminal_session.hpp"

namespace {
int run_program(const std::vector<std::string>& argv, bool quiet) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (quiet) {
            // Nor may it read the player's keys.
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, STDIN_FILENO);
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
                if (null > STDERR_FILENO) ::close(null);
            }
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
}  // namespace

int ExecCommandRunner::run(const std::vector<std::string>& argv) { return run_program(argv, false); }

int ExecCommandRunner::run_quietly(const std::vector<std::string>& argv) { return run_program(argv, true); }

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
    bool in_word = false;  // a quoted empty text is a word too
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (is_blank(c)) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        if (c == '\\') {
            if (i + 1 < line.size()) {
                if (line[i + 1] != '\n') word += line[i + 1];
                ++i;
            } else {
                word += c;
            }
        } else if (c == '\'') {
            const size_t close = line.find('\'', i + 1);
            const size_t end = close == std::string::npos ? line.size() : close;
            word.append(line, i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            // Inside double quotes a backslash quotes only what a shell lets it quote there.
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size() &&
                    std::string_view("$`\"\\\n").find(line[i + 1]) != std::string_view::npos) {
                    if (line[i + 1] != '\n') word += line[i + 1];
                    ++i;
                } else {
                    word += line[i];
                }
            }
        } else {
            word += c;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

std::string find_program(const std::string& program) {
    if (program.empty()) return "";
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0 ? program : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= dirs.size()) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(begin, end - begin);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return "";
}
