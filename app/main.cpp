// The `shorewild` program; everything happens in App. Whatever escapes it ends the program with
// a message and a failure status instead of an abort.
#include "app/App.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    try {
        return sw::App::Main(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "shorewild: stopped by an unexpected error: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "shorewild: stopped by an unexpected error\n");
    }
    return EXIT_FAILURE;
}
