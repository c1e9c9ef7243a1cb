// Time from starting the application program to its first screen drawn
// (the program quits right after drawing it), on the offscreen platform with
// a warm disk cache. Goal: under 300 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

bool runOnce(const std::string& dataDir) {
    std::vector<std::string> args = {PHONE_PROGRAM, "--bundle", PHONE_BUNDLE_DIR,
                                     "--data",      dataDir,    "--exit-after-first-screen"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_StartToFirstScreen(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char dir[] = "/tmp/phone-startup-bench-XXXXXX";
    const std::string dataDir = mkdtemp(dir);
    if (!runOnce(dataDir)) {  // warms the disk cache
        state.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : state) {
        if (!runOnce(dataDir)) {
            state.SkipWithError("the program failed");
            break;
        }
    }
    std::system(("rm -rf " + dataDir).c_str());
}

}  // namespace

BENCHMARK(BM_StartToFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

BENCHMARK_MAIN();
