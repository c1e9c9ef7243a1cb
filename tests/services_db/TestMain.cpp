#include <QCoreApplication>

#include <gtest/gtest.h>

// The application object makes the test's thread the main thread, to which
// the index build delivers its progress.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
