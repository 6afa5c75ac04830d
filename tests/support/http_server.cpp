#include "support/http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {
std::string reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

void send_all(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

std::string header_value(const std::string& head, const std::string& name) {
    size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        if (head.compare(at, name.size() + 1, name + ":") == 0) {
            size_t begin = at + name.size() + 1;
            while (begin < head.size() && head[begin] == ' ') ++begin;
            return head.substr(begin, head.find("\r\n", begin) - begin);
        }
    }
    return "";
}
}  // namespace

LocalHttpServer::LocalHttpServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listen_fd_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) stop_pipe_[0] = stop_pipe_[1] = -1;
    acceptor_ = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer() {
    if (stop_pipe_[1] >= 0) {
        const char byte = 1;
        (void)!::write(stop_pipe_[1], &byte, 1);
    }
    acceptor_.join();
    for (std::thread& connection : connections_) connection.join();
    ::close(listen_fd_);
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
}

std::string LocalHttpServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LocalHttpServer::answer(const std::string& target_prefix, CannedAnswer canned) {
    std::lock_guard<std::mutex> hold(lock_);
    answers_[target_prefix] = std::move(canned);
}

void LocalHttpServer::set_delay(double seconds) {
    std::lock_guard<std::mutex> hold(lock_);
    delay_ = seconds;
}

std::vector<SeenRequest> LocalHttpServer::requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return seen_;
}

bool LocalHttpServer::pause(double seconds) {
    pollfd stop{stop_pipe_[0], POLLIN, 0};
    return ::poll(&stop, 1, static_cast<int>(seconds * 1000)) == 0;
}

void LocalHttpServer::serve() {
    while (true) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        connections_.emplace_back([this, fd] {
            handle(fd);
            ::close(fd);
        });
    }
}

void LocalHttpServer::handle(int fd) {
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, 10000) <= 0 || fds[1].revents) return;
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        head.append(chunk, static_cast<size_t>(n));
    }
    const size_t first_blank = head.find(' ');
    const size_t second_blank = head.find(' ', first_blank + 1);
    if (first_blank == std::string::npos || second_blank == std::string::npos) return;
    const std::string target = head.substr(first_blank + 1, second_blank - first_blank - 1);
    CannedAnswer canned{404, "{\"error\": \"Not Found\"}"};
    double delay = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        seen_.push_back(SeenRequest{target, header_value(head, "User-Agent"), steady_seconds()});
        size_t best = 0;
        for (const auto& [prefix, answer] : answers_) {
            if (target.rfind(prefix, 0) == 0 && prefix.size() >= best) {
                best = prefix.size();
                canned = answer;
            }
        }
        delay = delay_;
    }
    if (delay > 0 && !pause(delay)) return;
    std::string reply = "HTTP/1.1 " + std::to_string(canned.status) + " " + reason(canned.status) + "\r\n";
    reply += "Content-Type: " + canned.content_type + "\r\n";
    if (!canned.location.empty()) reply += "Location: " + canned.location + "\r\n";
    reply += "Content-Length: " + std::to_string(canned.body.size()) + "\r\nConnection: close\r\n\r\n";
    send_all(fd, reply + canned.body);
}
