#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

class AppDelegate;
class Common;

// The main job walked through without a person, for a machine without a
// display: bind the demo subscriber, wait for the registration, type digits
// and see matching contacts, place a direct call and hang up, place a
// call-back, open the history, show the password recovery and change
// screens. Each step writes a line and a picture of the
// window; finished() carries 0 when every step succeeded, else the number
// of the step that failed (from 1).
class ScriptedWalk : public QObject {
    Q_OBJECT
public:
    struct Step {
        QString name;
        std::function<void()> begin;  // runs once
        std::function<bool()> done;   // polled until true or the time is up
        int timeoutMs = 15000;
        std::function<QString()> report;  // what the line says on success
    };

    ScriptedWalk(AppDelegate& app, const Common& calling, QString pictureDir, QObject* parent = nullptr);

    void start();
    int failedStep() const { return failed_; }
    // Lines written so far (also printed).
    const QStringList& lines() const { return lines_; }

    // The demo subscriber and what the walk types and calls.
    static constexpr const char* kPhone = "13800138000";
    static constexpr const char* kPassword = "123456";
    static constexpr const char* kTypedDigits = "94";  // "zh...", "Wang ..."
    static constexpr const char* kDirectNumber = "13900001111";
    static constexpr const char* kCallBackNumber = "13900002222";

signals:
    void finished(int code);

private:
    std::vector<Step> steps();
    void poll();
    void next();
    void say(const QString& line);
    QString picture(const QString& name);

    AppDelegate& app_;
    const Common& calling_;
    QString pictureDir_;
    std::vector<Step> steps_;
    size_t current_ = 0;
    bool begun_ = false;
    int failed_ = 0;
    QElapsedTimer clock_;
    QTimer poller_;
    QStringList lines_;
};
