/*
 * Initialises the reader, then runs its event loop unless a running reader took over.
 */
#include "CReaderApp.h"

int main(int argc, char** argv) {
    CReaderApp application(argc, argv);
    if (!application.InitInstance()) {
        return 1;
    }
    if (application.ForwardedToRunningReader()) {
        return 0;
    }
    return application.exec();
}
