// The fetch needs a QCoreApplication on the main thread, as the program has one.
// `--fetch URL CACHE` runs one fetch and exits 0 when it succeeded, 3 when it failed: the HTTPS
// tests run that in a private mount namespace whose certificate folder holds the test CA.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>

#include "cloud/fetch.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--fetch") == 0)
        return brivatag::_buscar_nuvem(argv[2], argv[3]) ? 0 : 3;
    // The tests talk to servers on the loopback; a proxy of the machine must not sit between.
    // (The proxy test sets its own, in a child.)
    for (const char* v :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        unsetenv(v);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
