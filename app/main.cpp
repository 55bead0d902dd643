#include "CReaderApp.h"

int main(int argc, char** argv) {
    CReaderApp application(argc, argv);
    if (!application.InitInstance()) {
        return 1;
    }
    return application.exec();
}
