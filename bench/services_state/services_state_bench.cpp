// Costs on the request path: a synchronised user-defaults write (the whole
// store is rewritten), a signature, and a form body.
#include "platform/core/HttpClient.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "services/state/GlobalVar.h"
#include "services/state/RequestSigner.h"

#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <benchmark/benchmark.h>

namespace {

// A store the size the application reaches: login state, ~20 configuration
// keys, ad addresses and settings.
void fillStore(int keys) {
    auto& store = platform::UserDefaults::standard();
    for (int i = 0; i < keys; ++i)
        store.setString(QStringLiteral("key%1").arg(i), QStringLiteral("value %1 with some text").arg(i));
}

void BM_SynchronisedWrite(benchmark::State& state) {
    QTemporaryDir dir;
    platform::Paths::setDataDir(dir.path());
    platform::UserDefaults::standard().reload();
    fillStore(static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state) platform::UserDefaults::standard().setString(QStringLiteral("money"), QString::number(n++));
    platform::Paths::setDataDir({});
}
BENCHMARK(BM_SynchronisedWrite)->Arg(16)->Arg(80)->Arg(400);

void BM_UnsynchronisedWrite(benchmark::State& state) {
    QTemporaryDir dir;
    platform::Paths::setDataDir(dir.path());
    platform::UserDefaults::standard().reload();
    fillStore(80);
    int n = 0;
    for (auto _ : state)
        platform::UserDefaults::standard().setString(QStringLiteral("PhoneName"), QString::number(n++));
    platform::Paths::setDataDir({});
}
BENCHMARK(BM_UnsynchronisedWrite);

// A read on the main thread while a worker keeps writing (as the configuration
// parser does): the read must not wait for the file.
void BM_ReadWhileAWorkerWrites(benchmark::State& state) {
    QTemporaryDir dir;
    platform::Paths::setDataDir(dir.path());
    platform::UserDefaults::standard().reload();
    fillStore(80);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        int n = 0;
        while (!stop) platform::UserDefaults::standard().setString(QStringLiteral("rate"), QString::number(n++));
    });
    for (auto _ : state) benchmark::DoNotOptimize(platform::UserDefaults::standard().string(QStringLiteral("key7")));
    stop = true;
    writer.join();
    platform::Paths::setDataDir({});
}
BENCHMARK(BM_ReadWhileAWorkerWrites)->UseRealTime();

// A write on the main thread while a worker stores a configuration reply
// (about twenty synchronised writes in a row): the main thread waits at most
// for the one file write in progress.
void BM_WriteWhileAWorkerWrites(benchmark::State& state) {
    QTemporaryDir dir;
    platform::Paths::setDataDir(dir.path());
    platform::UserDefaults::standard().reload();
    fillStore(80);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        int n = 0;
        while (!stop)
            for (int i = 0; i < 20; ++i)
                platform::UserDefaults::standard().setString(QStringLiteral("key%1").arg(i), QString::number(n++));
    });
    int n = 0;
    for (auto _ : state)
        platform::UserDefaults::standard().setString(QStringLiteral("bendiquhao"), QString::number(n++));
    stop = true;
    writer.join();
    platform::Paths::setDataDir({});
}
BENCHMARK(BM_WriteWhileAWorkerWrites)->UseRealTime();

void BM_Signature(benchmark::State& state) {
    const QStringList values = {QStringLiteral("13800138000"), QStringLiteral("1001")};
    for (auto _ : state) benchmark::DoNotOptimize(services::RequestSigner::signWith(values, QStringLiteral("k3z")));
}
BENCHMARK(BM_Signature);

void BM_FormBody(benchmark::State& state) {
    platform::HttpRequest request;
    request.addField("mobile", "13800138000")
        .addField("account", "8001")
        .addField("softid", "1001")
        .addField("md5", "0123456789abcdef0123456789abcdef")
        .addField("multiAgent", "1")
        .addField("apn", QString::fromUtf8("无网络"))
        .addField("version", "1.0.0");
    for (auto _ : state) benchmark::DoNotOptimize(request.formBody());
}
BENCHMARK(BM_FormBody);

}  // namespace

BENCHMARK_MAIN();
