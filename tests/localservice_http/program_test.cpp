/*
 * Runs the built localservice program as a child process and talks to it over HTTP and its
 * standard output. Program forks and execs it with stdout on a pipe; waitForOutput reads that pipe
 * until an expected line appears; stopWith signals and reaps the child, so the destructor only
 * kills a child that was never stopped. The tests check that the service answers on port 8008 and
 * exits with 0 on SIGTERM and SIGINT, and that an unknown option makes it exit with 2.
 */
#include "localservice/http/FormCodec.h"
#include "localservice/http/Md5.h"
#include "tests/support/ProcessAddress.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// The localservice program as a child process with its output on a pipe.
class Program {
public:
    explicit Program(std::vector<std::string> args) {
        int fds[2];
        // If the pipe cannot be made, pid_ and out_ stay -1 and the destructor does nothing.
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The child's stdout goes to the pipe, and both original ends are closed so only
            // stdout holds the write end.
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv;
            std::string program = LOCALSERVICE_PROGRAM;
            argv.push_back(program.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // Reached only if execv fails; _exit skips the forked test process's exit handlers and
            // buffered output.
            _exit(127);
        }
        // The parent drops its write end, or read would never see end of file after the child
        // exits.
        close(fds[1]);
        out_ = fds[0];
    }
    ~Program() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }

    // Reads output until it contains text (or the pipe closes, or 20 s pass).
    bool waitForOutput(const std::string& text) {
        while (output_.find(text) == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            // 20 s of silence or a closed pipe ends the wait with false; output_ keeps what was
            // read, so failures can print it.
            if (poll(&p, 1, 20000) <= 0) return false;
            char buffer[256];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0) return false;
            output_.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    // Signal 0 delivers nothing, so stopWith(0) just waits for a child that exits on its own.
    int stopWith(int signal) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        // A death by signal gives -1, so expecting 0 proves the program caught the signal and
        // exited normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& output() const { return output_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    std::string output_;
};

}  // namespace

TEST(LocalServiceProgram, ServesTheBusinessServerUntilAskedToStop) {
    // The service takes fixed ports (8008, 8881, 5060): on an address of this
    // test process's own, so another build's run cannot hold them.
    const std::string host = processLoopbackAddress();
    const int signals[] = {SIGTERM, SIGINT};
    // A fresh child is started for each signal, since stopping ends the process.
    for (int sig : signals) {
        Program program({"--bundle", PHONE_BUNDLE_DIR, "--host", host});
        ASSERT_TRUE(program.waitForOutput("listening on http://" + host + ":8008\n")) << program.output();

        httplib::Client client(host, 8008);
        client.set_read_timeout(10, 0);
        auto echo = client.Post("/echo", "ping", "text/plain");
        ASSERT_TRUE(echo);
        EXPECT_EQ(echo->body, "ping");
        auto unsigned_ =
            client.Post("/api/user2.0/balance.php", "mobile=13800138000&md5=x", "application/x-www-form-urlencoded");
        ASSERT_TRUE(unsigned_);
        // A balance request with a bogus md5 gets the signature refusal.
        EXPECT_EQ(unsigned_->body, "0|签名错误");

        EXPECT_EQ(program.stopWith(sig), 0) << sig;
        EXPECT_TRUE(program.waitForOutput("localservice: stopping")) << program.output();
    }
}

TEST(LocalServiceProgram, RefusesUnknownOptions) {
    Program program({"--colour", "red"});
    EXPECT_FALSE(program.waitForOutput("listening"));
    EXPECT_EQ(program.stopWith(0), 2);
}
