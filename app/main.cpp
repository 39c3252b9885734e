// The `shorewild` program; everything happens in App.
#include "app/App.h"

int main(int argc, char** argv) { return sw::App::Main(argc, argv); }
