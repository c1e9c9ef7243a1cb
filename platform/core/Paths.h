#pragma once
#include <QString>

namespace platform {

// Where the application finds its bundle (read-only resources such as the
// property list "soft") and keeps its data (user defaults, documents).
// Both can be moved by a command-line option or an environment variable so
// tests and the demo run in temporary directories:
//   --bundle DIR    or PHONE_BUNDLE_DIR   (default: "bundle" beside the program)
//   --data DIR      or PHONE_DATA_DIR     (default: the per-user app data dir)
// The documents directory is DATA/Documents; the defaults file is
// DATA/Preferences/defaults.dat.
class Paths {
public:
    // Reads the options (and removes nothing); call once from main().
    static void initFromArguments(int argc, char** argv);
    static void setBundleDir(const QString& dir);
    static void setDataDir(const QString& dir);

    static QString bundleDir();
    static QString dataDir();
    static QString documentsDir();
    static QString preferencesFile();

    // bundleDir()/name.type (type may be empty); empty when the file is missing.
    static QString pathForResource(const QString& name, const QString& type);
};

}  // namespace platform
