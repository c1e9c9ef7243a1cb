#include <QProcess>
#include <QTextStream>

#include "E2EPlace.h"

namespace {

// Collects a program's output as it comes.
struct Running {
    QProcess process;
    QByteArray output;

    void start(const QString& program, const QStringList& arguments) {
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
        process.start(program, arguments);
    }
    bool says(const char* text) const { return output.contains(text); }
    void stop() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(10000)) process.kill();
        process.waitForFinished(5000);
        output += process.readAll();
    }
    ~Running() { stop(); }
};

}  // namespace

// The phone program with an account bound in an earlier run starts on the
// main tab screen, fetches its SIP account from the localservice program and
// registers with its SIP server.
TEST(EndToEndTest, PhoneProgramRegistersWithTheLocalServiceProgram) {
    E2EPlace place;
    // Bound in an earlier run: the store's older file form is taken over.
    QDir(place.dataDir()).mkpath("Preferences");
    QFile seed(QDir(place.dataDir()).filePath("Preferences/defaults.ini"));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write("[General]\nLOGIN_USER_KEY=13800138000\nLOGIN_USER_NUMBER=8001\nCERT_NUM=C8001\n");
    seed.close();

    Running service;
    service.start(QStringLiteral(LOCALSERVICE_PROGRAM), {"--bundle", place.bundleDir(), "--host", place.host});
    ASSERT_TRUE(waitFor([&] { return service.says("SIP on udp://"); })) << service.output.toStdString();

    const QString shots = QDir(place.dataDir()).filePath("screenshots");
    Running phone;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    phone.process.setProcessEnvironment(environment);
    phone.start(QStringLiteral(PHONE_PROGRAM),
                {"--bundle", place.bundleDir(), "--data", place.dataDir(), "--screenshots", shots});

    ASSERT_TRUE(waitFor([&] { return service.says("SIP user 13800138000 registered"); }))
        << "service:\n"
        << service.output.toStdString() << "\nphone:\n"
        << phone.output.toStdString();
    ASSERT_TRUE(waitFor([&] { return phone.says("onregstate:200"); })) << phone.output.toStdString();
    phone.stop();
    EXPECT_EQ(phone.process.exitStatus(), QProcess::NormalExit) << phone.output.toStdString();
    EXPECT_EQ(phone.process.exitCode(), 0) << phone.output.toStdString();
    const QStringList pictures = QDir(shots).entryList({"*.png"});
    EXPECT_TRUE(pictures.filter("root-ViewController").size() == 1) << pictures.join(' ').toStdString();
}

// Without a display the phone program walks through the main job by script
// against the localservice program: from an unbound start with the demo
// address book to a history of two calls, a picture and a line per step.
TEST(EndToEndTest, HeadlessWalkThroughTheMainJobSucceedsStepByStep) {
    E2EPlace place;
    QDir(place.dataDir()).mkpath("AddressBook");
    ASSERT_TRUE(QFile::copy(QStringLiteral(PHONE_SOURCE_DIR "/scripts/demo/contacts.vcf"),
                            QDir(place.dataDir()).filePath("AddressBook/contacts.vcf")));

    Running service;
    service.start(QStringLiteral(LOCALSERVICE_PROGRAM), {"--bundle", place.bundleDir(), "--host", place.host});
    ASSERT_TRUE(waitFor([&] { return service.says("localservice: ready"); })) << service.output.toStdString();

    const QString pictures = QDir(place.dataDir()).filePath("walk");
    Running phone;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    phone.process.setProcessEnvironment(environment);
    phone.start(QStringLiteral(PHONE_PROGRAM),
                {"--bundle", place.bundleDir(), "--data", place.dataDir(), "--walk-when-headless", pictures});
    ASSERT_TRUE(phone.process.waitForFinished(100000)) << phone.output.toStdString();
    phone.output += phone.process.readAll();
    const std::string output = phone.output.toStdString();
    EXPECT_EQ(phone.process.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(phone.process.exitCode(), 0) << output;
    EXPECT_TRUE(phone.says("walk: every step succeeded")) << output;
    for (const char* step : {"bind", "register", "search", "direct-call", "hang-up", "call-back", "history",
                             "password-recovery", "password-change"}) {
        EXPECT_TRUE(phone.says((QByteArray("/11 ") + step + ": ok").constData())) << step << "\n" << output;
        EXPECT_EQ(QDir(pictures).entryList({QStringLiteral("*-%1.png").arg(step)}).size(), 1) << step;
    }
    EXPECT_TRUE(waitFor([&] { return service.says("SIP user 13800138000 registered"); }))
        << service.output.toStdString();
}
