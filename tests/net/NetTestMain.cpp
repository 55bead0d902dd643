#include <QCoreApplication>
#include <gtest/gtest.h>

// Worker threads hand their results to the user-interface thread, which is
// the thread of the application object: the tests need one and pump its
// event loop where they wait for a worker.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
